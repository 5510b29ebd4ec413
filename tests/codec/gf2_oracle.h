// Test oracles for the cyclic codes, written from their definitions and sharing
// nothing with the codecs: polynomial long division over GF(2), message bits
// in the order a format takes them.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace gf2 {

using Bits = std::vector<int>;  // highest-degree coefficient first

// Each byte bit 7 first (or bit 0 first).
inline Bits MsbFirst(const std::vector<std::uint8_t>& bytes) {
  Bits b;
  for (std::uint8_t v : bytes)
    for (int k = 7; k >= 0; --k) b.push_back((v >> k) & 1);
  return b;
}

// Coefficients of a polynomial given as a hexadecimal mask (bit i = x^i), index = degree.
inline std::vector<int> FromMask(const std::string& hex) {
  std::vector<int> c;
  for (auto it = hex.rbegin(); it != hex.rend(); ++it) {
    const int v = std::stoi(std::string(1, *it), nullptr, 16);
    for (int k = 0; k < 4; ++k) c.push_back((v >> k) & 1);
  }
  while (!c.empty() && !c.back()) c.pop_back();
  return c;
}

// Remainder of M(x) x^r divided by g(x), r = deg g: r bits, x^(r-1) first.
inline Bits Remainder(const Bits& msg, const std::vector<int>& g) {
  const std::size_t r = g.size() - 1;
  // p[i] is the coefficient of x^(len - 1 - i) of M(x) x^r.
  Bits p(msg);
  p.resize(msg.size() + r, 0);
  for (std::size_t i = 0; i < msg.size(); ++i)
    if (p[i])
      for (std::size_t j = 0; j <= r; ++j) p[i + j] ^= g[r - j];
  return Bits(p.end() - static_cast<std::ptrdiff_t>(r), p.end());
}

// Bits packed most significant first into bytes, the last byte padded with zero bits
// (`lead` zero bits first when the field is right-aligned).
inline std::vector<std::uint8_t> Pack(const Bits& bits, int lead = 0) {
  Bits all(static_cast<std::size_t>(lead), 0);
  all.insert(all.end(), bits.begin(), bits.end());
  std::vector<std::uint8_t> out((all.size() + 7) / 8, 0);
  for (std::size_t i = 0; i < all.size(); ++i)
    if (all[i]) out[i / 8] |= static_cast<std::uint8_t>(0x80 >> (i % 8));
  return out;
}

}  // namespace gf2
