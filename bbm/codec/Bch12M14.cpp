#include "bbm/codec/Bch12M14.h"

namespace Bch12M14 {

namespace {

constexpr codec::BchProfile kBch12{14,
                                   0x4443,
                                   12,
                                   "120BBA549566BA23004BF345D7ADC79EAE3330C560D",
                                   {{codec::BchFeed::kLsbFirst, false}, codec::BchForm::kBitReversed, kParityBytes}};

}  // namespace

const codec::BchCodec& Codec() {
  static const codec::BchCodec c(kBch12);
  return c;
}

void iGenBch(const std::uint8_t* data, std::uint8_t* spare) {
  const codec::BchCodec& c = Codec();
  codec::BchRemainder rem;
  c.Code().Reset(rem);
  c.Code().Update(rem, data, kDataBytes, c.Form().feed);
  c.Code().Update(rem, spare, kMessageSpareBytes, c.Form().feed);
  codec::BchPack(c.Code(), rem, c.Form(), spare + kParityOffset);
  spare[30] = 0xFF;
  spare[31] = 0xFF;
}

}  // namespace Bch12M14
