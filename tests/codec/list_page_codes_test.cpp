// Check values of the bad-block list pages against the published vectors and
// bit-at-a-time references written from their definitions.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "bbm/codec/Compute256.h"
#include "bbm/codec/ListPageCodes.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Text(const char* s) { return Bytes(s, s + std::strlen(s)); }

// Division by 0x04C11DB7 one bit at a time: the first 32 bits, inverted,
// fill the register; each further bit shifts in at the bottom and the bit
// shifted out of the top decides the XOR.
std::uint32_t BitSerialNoAugment(const Bytes& d) {
  std::uint32_t reg = 0;
  for (size_t i = 0; i < 4; ++i) reg = reg << 8 | d[i];
  reg = ~reg;
  for (size_t i = 4; i < d.size(); ++i) {
    for (int b = 7; b >= 0; --b) {
      const bool out = (reg & 0x80000000u) != 0;
      reg = reg << 1 | ((d[i] >> b) & 1u);
      if (out) reg ^= 0x04C11DB7u;
    }
  }
  return ~reg;
}

Bytes Random(size_t n, unsigned seed) {
  std::mt19937 gen(seed);
  Bytes d(n);
  for (auto& v : d) v = static_cast<std::uint8_t>(gen());
  return d;
}

TEST(ListPageCodes, CrcWithoutAugmentation) {
  const Bytes check = Text("123456789");
  EXPECT_EQ(codec::CrcMsbNoAugment(check.data(), check.size()), 0x74527081u);
  for (size_t n : {4u, 5u, 64u, 2048u}) {
    const Bytes d = Random(n, static_cast<unsigned>(n));
    EXPECT_EQ(codec::CrcMsbNoAugment(d.data(), d.size()), BitSerialNoAugment(d)) << n;
  }
  // Four bytes only: the inverted register twice, the bytes themselves.
  const Bytes four = {0xCE, 0xFA, 0xAD, 0xBA};
  EXPECT_EQ(codec::CrcMsbNoAugment(four.data(), 4), 0xCEFAADBAu);
}

TEST(ListPageCodes, ShiftCheckAndBitPositionCode) {
  const Bytes abc = Text("abc");
  EXPECT_EQ(codec::ShiftCheck32(abc.data(), abc.size()), 0x03794644u);
  EXPECT_EQ(codec::ShiftCheck32(abc.data(), 0), 1u);

  const Bytes ff(2048, 0xFF);
  EXPECT_EQ(codec::BitPositionCode32(ff.data(), ff.size()), 0u);
  // One bit: its position in both halves.
  Bytes one(2048, 0x00);
  one[5] = 0x08;  // k = 43
  EXPECT_EQ(codec::BitPositionCode32(one.data(), one.size()), (43u << 16) | (43u ^ 0xFFFFu));
  // Any page: the XOR of its bits' codes.
  const Bytes d = Random(2048, 7);
  std::uint32_t want = 0;
  for (std::uint32_t k = 0; k < 8 * 2048; ++k) {
    if ((d[k / 8] >> (k % 8)) & 1u) want ^= (k << 16) | (k ^ 0xFFFFu);
  }
  EXPECT_EQ(codec::BitPositionCode32(d.data(), d.size()), want);
}

// The complemented 3-byte code of a 256-byte run, bit by bit from its
// definition: line parities P1(j)/P0(j) over the bytes whose index has bit j
// set/clear, column parities C1(m)/C0(m) over the bit positions with bit m
// set/clear.
std::vector<std::uint8_t> Compute256Reference(const std::uint8_t* d) {
  auto line = [&](int j, int set) {
    unsigned p = 0;
    for (int k = 0; k < 256; ++k) {
      if (((k >> j) & 1) != set) continue;
      for (int b = 0; b < 8; ++b) p ^= (d[k] >> b) & 1u;
    }
    return p;
  };
  auto column = [&](int m, int set) {
    unsigned p = 0;
    for (int k = 0; k < 256; ++k) {
      for (int b = 0; b < 8; ++b) {
        if (((b >> m) & 1) == set) p ^= (d[k] >> b) & 1u;
      }
    }
    return p;
  };
  std::uint8_t b0 = 0, b1 = 0, b2 = 0x03;
  for (int j = 4; j < 8; ++j)
    b0 |= static_cast<std::uint8_t>(line(j, 1) << (2 * (j - 4) + 1) | line(j, 0) << (2 * (j - 4)));
  for (int j = 0; j < 4; ++j) b1 |= static_cast<std::uint8_t>(line(j, 1) << (2 * j + 1) | line(j, 0) << (2 * j));
  for (int m = 0; m < 3; ++m)
    b2 |= static_cast<std::uint8_t>(column(m, 1) << (2 * m + 3) | column(m, 0) << (2 * m + 2));
  return {static_cast<std::uint8_t>(~b0), static_cast<std::uint8_t>(~b1), static_cast<std::uint8_t>(~b2 | 0x03)};
}

TEST(Compute256, AtmelSectorVectorsAndTheDefinition) {
  struct Case {
    std::vector<std::uint8_t> sector;
    std::vector<std::uint8_t> ecc;
  };
  std::vector<std::uint8_t> zeros(512, 0x00), ones(512, 0xFF), first = zeros, second = zeros;
  first[0] = 0x01;
  second[1] = 0x01;
  const Case cases[] = {{ones, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
                        {zeros, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
                        {first, {0xAA, 0xA9, 0xAB, 0xFF, 0xFF, 0xFF}},
                        {second, {0xAA, 0xAA, 0xAB, 0xFF, 0xFF, 0xFF}}};
  for (const Case& c : cases) {
    std::uint8_t ecc[6];
    codec::ECC_Monahans_2_3BByte(c.sector.data(), ecc);
    EXPECT_EQ(std::vector<std::uint8_t>(ecc, ecc + 6), c.ecc);
  }
  std::mt19937 gen(256);
  std::vector<std::uint8_t> d(256);
  for (int round = 0; round < 8; ++round) {
    for (auto& v : d) v = static_cast<std::uint8_t>(gen());
    std::uint8_t ecc[3];
    codec::Compute256(d.data(), ecc);
    EXPECT_EQ(std::vector<std::uint8_t>(ecc, ecc + 3), Compute256Reference(d.data())) << round;
  }
}

}  // namespace
