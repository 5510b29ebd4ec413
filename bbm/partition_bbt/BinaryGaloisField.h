// Arithmetic in GF(2^10), x^10 + x^3 + 1 (0x409), alpha = x: the field of the
// Reed-Solomon code Rs10Ecc. The tables are the shared field's, built once; a
// BinaryGaloisField object holds nothing of its own, so copies are free.
#ifndef BBM_PARTITION_BBT_BINARYGALOISFIELD_H
#define BBM_PARTITION_BBT_BINARYGALOISFIELD_H

#include <cstdint>

#include "bbm/codec/BchCode.h"

class BinaryGaloisField {
 public:
  static constexpr std::uint32_t kFieldPolynomial = 0x409;
  static constexpr std::uint32_t kPrimitiveElement = 2;
  static constexpr std::uint32_t kFieldSize = 1024;

  // The shared GF(2^10) the codes use.
  static const codec::GaloisField& Field();

  // Product of a and b: the carry-less product of b with every set bit 0..15 of a,
  // reduced by the field polynomial (a and b need not be reduced).
  std::uint32_t Multiply(std::uint32_t a, std::uint32_t b) const;
  // alpha^(i mod 1023); negative i counts back from alpha^0.
  std::uint16_t AlphaFromIndex(int i) const;
  // Index of the highest set bit of x; 0 for x = 0 and x = 1.
  int Order(std::uint32_t x) const;
};

#endif  // BBM_PARTITION_BBT_BINARYGALOISFIELD_H
