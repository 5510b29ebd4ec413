#include "bbm/partition_bbt/BinaryGaloisField.h"

const codec::GaloisField& BinaryGaloisField::Field() {
  static const codec::GaloisField field(10, kFieldPolynomial);
  return field;
}

std::uint32_t BinaryGaloisField::Multiply(std::uint32_t a, std::uint32_t b) const {
  std::uint64_t p = 0;
  for (int j = 0; j < 16; ++j)
    if (a & (1u << j)) p ^= static_cast<std::uint64_t>(b) << j;
  for (int j = 63; j >= 10; --j)
    if (p & (std::uint64_t{1} << j)) p ^= static_cast<std::uint64_t>(kFieldPolynomial) << (j - 10);
  return static_cast<std::uint32_t>(p);
}

std::uint16_t BinaryGaloisField::AlphaFromIndex(int i) const {
  const int r = i % 1023;
  return static_cast<std::uint16_t>(Field().Exp(static_cast<std::uint32_t>(r < 0 ? r + 1023 : r)));
}

int BinaryGaloisField::Order(std::uint32_t x) const {
  int k = 0;
  while (x >>= 1) ++k;
  return k;
}
