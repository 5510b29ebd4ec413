// Check values of the bad-block list pages against the published vectors and
// bit-at-a-time references written from their definitions.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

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

}  // namespace
