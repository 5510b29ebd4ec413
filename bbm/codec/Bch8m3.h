// The general BCH encoder of the block-0 table scheme: binary narrow-sense BCH
// codes correcting t = 2, 4, ..., 40 errors over
//   field 0: GF(2^13), x^13 + x^4 + x^3 + x + 1 (0x201B)
//   field 1: GF(2^14), x^14 + x^5 + x^3 + x + 1 (0x402B)
// g(x) = lcm of the minimal polynomials of alpha, alpha^3, ..., alpha^(2t-1), of
// degree 13 t or 14 t, computed by the BCH engine (bbm/codec/BchCode.h) on first
// use of a (field, t) instead of being kept as texts. The message is `bits` bits
// of the data bytes in order, each byte from bit 0 to bit 7, not inverted; the
// parity, x^deg M(x) mod g(x), is packed eight coefficients to a byte from
// x^(deg-1) in bit 0 of byte 0 down to x^0, deg/8 bytes rounded up (13 for t = 8
// over GF(2^13)). Any other t or field is refused: false, nothing written.
#ifndef BBM_CODEC_BCH8M3_H
#define BBM_CODEC_BCH8M3_H

#include <cstdint>

#include "bbm/codec/BchCode.h"

namespace Bch8m3 {

constexpr int kMinT = 2;
constexpr int kMaxT = 40;

// The code of (field, t); null for a refused pair.
const codec::BchCode* Code(int field, int t);

bool CalcBCH8m3ECC(int t, std::uint32_t bits, int field, const std::uint8_t* data, std::uint8_t* parity);

}  // namespace Bch8m3

#endif  // BBM_CODEC_BCH8M3_H
