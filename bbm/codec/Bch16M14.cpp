#include "bbm/codec/Bch16M14.h"

namespace Bch16M14 {

namespace {

constexpr codec::BchProfile kBch16{14,
                                   0x7303,
                                   16,
                                   "1CBBA8CE653229AF0ACEB33C271276FDD32E44132399B847E7C31D337",
                                   {{codec::BchFeed::kMsbFirst, false}, codec::BchForm::kNatural, kParityBytes}};

}  // namespace

const codec::BchCodec& Codec() {
  static const codec::BchCodec c(kBch16);
  return c;
}

void ECC_Calculate(const std::uint8_t* data, std::uint8_t* parity) {
  std::uint8_t p[kParityBytes];
  Codec().Encode(data, kDataBytes, p);
  for (int j = 0; j < kParityBytes; ++j) parity[j] |= p[j];
}

}  // namespace Bch16M14
