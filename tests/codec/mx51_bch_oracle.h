// The i.MX51 chunk code with t = 8 as its format spells it out: GF(2^13)
// generator given as a 0/1 text (character i = coefficient of x^i), the
// message as 16-bit little-endian words from bit 15 down with every bit
// inverted, the parity's 104 bits inverted and followed by 8 one-bits, packed
// into words the same way.
#pragma once
#include <cstdint>
#include <vector>

#include "tests/codec/gf2_oracle.h"

namespace mx51bch {

inline const char kG8[] =
    "110001001101111100100011101000111000001011100001110010000011000011011110000001110010100010011111101010001";

inline std::vector<std::uint8_t> Parity14(const std::uint8_t* data, std::size_t n = 524) {
  gf2::Bits msg;
  for (std::size_t w = 0; w < n / 2; ++w) {
    const unsigned word = data[2 * w] | data[2 * w + 1] << 8;
    for (int k = 15; k >= 0; --k) msg.push_back(((word >> k) & 1) ^ 1);
  }
  std::vector<int> g;
  for (const char* c = kG8; *c != 0; ++c) g.push_back(*c - '0');
  gf2::Bits bits = gf2::Remainder(msg, g);
  for (int& b : bits) b ^= 1;
  bits.insert(bits.end(), 8, 1);
  std::vector<std::uint8_t> out(14, 0);
  for (std::size_t s = 0; s < bits.size(); ++s) {
    const unsigned wordBit = 15 - s % 16;
    out[2 * (s / 16) + (wordBit >= 8 ? 1 : 0)] |= static_cast<std::uint8_t>(bits[s] << (wordBit % 8));
  }
  return out;
}

}  // namespace mx51bch
