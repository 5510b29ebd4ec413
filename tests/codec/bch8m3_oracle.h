// The block-0 table's 8-error code over GF(2^13) as its format gives it: the
// generator as a 0/1 text (character i = coefficient of x^i), message bits of
// the bytes in order each from bit 0, the remainder x^(deg-1) .. x^0 packed
// eight to a byte from bit 0.
#pragma once
#include <cstdint>
#include <vector>

#include "tests/codec/gf2_oracle.h"

namespace bch8m3 {

inline const char kG8[] =
    "110001001101111100100011101000111000001011100001110010000011000011011110000001110010100010011111101010001";

inline std::vector<int> G8() {
  std::vector<int> g;
  for (const char* c = kG8; *c != 0; ++c) g.push_back(*c - '0');
  return g;
}

inline gf2::Bits LsbFirst(const std::uint8_t* d, std::uint32_t bits) {
  gf2::Bits b;
  for (std::uint32_t i = 0; i < bits; ++i) b.push_back((d[i / 8] >> (i % 8)) & 1);
  return b;
}

inline std::vector<std::uint8_t> PackLsb(const gf2::Bits& r) {
  std::vector<std::uint8_t> out((r.size() + 7) / 8, 0);
  for (std::size_t i = 0; i < r.size(); ++i)
    if (r[i]) out[i / 8] |= static_cast<std::uint8_t>(1u << (i % 8));
  return out;
}

// The 13 parity bytes of `bytes` message bytes.
inline std::vector<std::uint8_t> Parity(const std::uint8_t* d, std::uint32_t bytes) {
  return PackLsb(gf2::Remainder(LsbFirst(d, bytes * 8), G8()));
}

}  // namespace bch8m3
