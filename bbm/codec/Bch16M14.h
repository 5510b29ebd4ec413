// BCH-16 parity of the three-region remap table: binary BCH over GF(2^14)
// (x^14 + x^13 + x^12 + x^9 + x^8 + x + 1, 0x7303) correcting 16 bit errors per 1,024
// bytes, g(x) = m1 m3 .. m31 of degree 224
// (0x1CBBA8CE653229AF0ACEB33C271276FDD32E44132399B847E7C31D337). Parity M(x) x^224 mod
// g(x), data bytes in order, bit 7 first, register from 0, no inversion; 28 bytes,
// x^223 in bit 7 of byte 0 down to x^0 in bit 0 of byte 27.
#ifndef BBM_CODEC_BCH16M14_H
#define BBM_CODEC_BCH16M14_H

#include <cstdint>

#include "bbm/codec/BchProfile.h"

namespace Bch16M14 {

constexpr int kDataBytes = 1024;
constexpr int kParityBytes = 28;

const codec::BchCodec& Codec();

// data: 1,024 bytes. The parity is ORed into parity[0..27], as the table's writer
// expects of a field it has zeroed.
void ECC_Calculate(const std::uint8_t* data, std::uint8_t* parity);

}  // namespace Bch16M14

#endif  // BBM_CODEC_BCH16M14_H
