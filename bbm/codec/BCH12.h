// BCH-12 parity of the MP BBT table sectors: binary BCH over GF(2^13)
// (x^13 + x^4 + x^3 + x + 1) correcting 12 bit errors, g(x) = m1 m3 .. m23 of degree
// 156 (0x1E4873256115A56784A6940A4C6E6D7E1205E051). Parity M(x) x^156 mod g(x), data
// bytes in order, bit 7 first, register from 0, no inversion; the 156 bits stored
// most significant first in 20 bytes (x^3 .. x^0 in bits 7..4 of byte 19, bits 3..0
// zero).
#ifndef BBM_CODEC_BCH12_H
#define BBM_CODEC_BCH12_H

#include <cstddef>
#include <cstdint>

#include "bbm/codec/BchProfile.h"

class BCH12 {
 public:
  static constexpr int kParityBytes = 20;
  static constexpr int kSectorDataBytes = 518;  // a table sector's 512 bytes and its 6 marker bytes

  static const codec::BchCodec& Codec();
  // data: n bytes; parity: 20 bytes out.
  static void Encode(const std::uint8_t* data, std::size_t n, std::uint8_t* parity);
};

#endif  // BBM_CODEC_BCH12_H
