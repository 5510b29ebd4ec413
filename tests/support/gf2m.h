// GF(2^m) arithmetic for the tests' own code checks, written from the field's
// definition and sharing nothing with the module's codecs: an element is a
// polynomial over GF(2) of degree below m (bit i = x^i), alpha = x, and a
// product is reduced by the field polynomial bit by bit.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace gf2m {

struct Field {
  int m;
  uint32_t poly;  // the field polynomial, its x^m bit included

  // Shift-and-add product of two elements.
  uint32_t Mul(uint32_t a, uint32_t b) const {
    uint32_t r = 0;
    for (; b != 0; b >>= 1) {
      if (b & 1) r ^= a;
      a <<= 1;
      if ((a >> m) & 1) a ^= poly;
    }
    return r;
  }

  // alpha^e.
  uint32_t Pow(uint32_t e) const {
    uint32_t r = 1;
    for (uint32_t i = 0; i < e; ++i) r = Mul(r, 2);
    return r;
  }

  // c(x) by Horner's rule over the coefficients (bits or symbols), highest
  // degree first.
  template <class Coeffs>
  uint32_t Eval(const Coeffs& c, uint32_t x) const {
    uint32_t r = 0;
    for (const auto v : c) r = Mul(r, x) ^ static_cast<uint32_t>(v);
    return r;
  }

  // The product of (x + r) over `roots`; entry i the coefficient of x^i.
  std::vector<uint32_t> FromRoots(const std::vector<uint32_t>& roots) const {
    std::vector<uint32_t> g{1};
    for (const uint32_t root : roots) {
      std::vector<uint32_t> next(g.size() + 1, 0);
      for (std::size_t i = 0; i < g.size(); ++i) {
        next[i + 1] ^= g[i];
        next[i] ^= Mul(g[i], root);
      }
      g = next;
    }
    return g;
  }
};

}  // namespace gf2m
