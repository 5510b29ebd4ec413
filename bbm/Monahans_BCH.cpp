#include "bbm/Monahans_BCH.h"

namespace MonahansBch {

const codec::BchCode& Code() {
  static const codec::GaloisField field(15, 0x8003);
  static const codec::BchCode code(field, 16);
  return code;
}

}  // namespace MonahansBch

void CalBootRomEcc(const u8* data, u8* ecc) {
  const codec::BchCode& code = MonahansBch::Code();
  u8 natural[MonahansBch::kParityBytes] = {};
  code.Encode(data, MonahansBch::kDataBytes, codec::BchFeed::LsbFirst(), natural);
  // The boot ROM keeps the remainder lowest degree first, bit 7 first: the natural
  // bytes reversed in order and in bits.
  for (int j = 0; j < MonahansBch::kParityBytes; ++j)
    ecc[j] = codec::BchReverseBits(natural[MonahansBch::kParityBytes - 1 - j]);
}
