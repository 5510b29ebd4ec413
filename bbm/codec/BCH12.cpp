#include "bbm/codec/BCH12.h"

namespace {

constexpr codec::BchProfile kBch12{13,
                                   0x201B,
                                   12,
                                   "1E4873256115A56784A6940A4C6E6D7E1205E051",
                                   {{codec::BchFeed::kMsbFirst, false}, codec::BchForm::kNatural, BCH12::kParityBytes}};

}  // namespace

const codec::BchCodec& BCH12::Codec() {
  static const codec::BchCodec c(kBch12);
  return c;
}

void BCH12::Encode(const std::uint8_t* data, std::size_t n, std::uint8_t* parity) { Codec().Encode(data, n, parity); }
