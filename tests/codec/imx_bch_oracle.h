// The i.MX GPMI BCH code told from its definition for the tests: GF(2^13) by shift and
// add (x^13 + x^4 + x^3 + x + 1), the generator as the product of (x + alpha^r) over
// the roots' conjugates, and the parity as a long division of the bit stream.
#pragma once
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "tests/codec/gf2_oracle.h"
#include "tests/support/gf2m.h"

namespace imxbch {

inline constexpr gf2m::Field kGf13{13, 0x201B};

// Coefficient of x^i at index i; every one must come out 0 or 1.
inline std::vector<int> Generator(int t) {
  std::vector<bool> root(8191, false);
  for (unsigned r = 1; r <= 2u * static_cast<unsigned>(t); ++r)
    for (unsigned e = r, j = 0; j < 13; ++j, e = e * 2 % 8191) root[e] = true;
  std::vector<std::uint32_t> roots;
  std::uint32_t a = 1;  // alpha^e
  for (unsigned e = 0; e < 8191; ++e, a = kGf13.Mul(a, 2))
    if (root[e]) roots.push_back(a);
  std::vector<int> bits;
  for (std::uint32_t c : kGf13.FromRoots(roots)) {
    EXPECT_LE(c, 1u);
    bits.push_back(static_cast<int>(c & 1u));
  }
  return bits;
}

inline const std::vector<int>& GeneratorT(int t) {
  static const std::vector<int> g8 = Generator(8);
  static const std::vector<int> g16 = Generator(16);
  return t == 8 ? g8 : g16;
}

// x^(13t) m(x) mod g(x), message bytes bit 0 first, parity continuing the stream.
inline std::vector<std::uint8_t> Oracle(const std::vector<std::uint8_t>& msg, int t) {
  gf2::Bits bits;
  for (std::uint8_t v : msg)
    for (int k = 0; k < 8; ++k) bits.push_back((v >> k) & 1);
  const gf2::Bits rem = gf2::Remainder(bits, GeneratorT(t));
  std::vector<std::uint8_t> out(rem.size() / 8, 0);
  for (std::size_t s = 0; s < rem.size(); ++s)
    if (rem[s]) out[s / 8] |= static_cast<std::uint8_t>(1u << (s % 8));
  return out;
}

}  // namespace imxbch
