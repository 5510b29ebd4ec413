// A reader of scheme 300's BBM page, written from the format's description: the
// header, the two table sums and the header sum, the 0xFF tail and the spare (each
// sector's complemented 3-byte code, "BM", the length, the spare sum) are checked; the
// BBT and RGT are returned.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace vultest {

using Bytes = std::vector<uint8_t>;

inline uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
inline uint32_t Le32(const uint8_t* p) { return Le16(p) | static_cast<uint32_t>(Le16(p + 2)) << 16; }

// The code of a 512-byte sector, complemented: with a = 8 x offset + bit, bit 2j / 2j + 1
// of byte 0 (j < 4) and of byte 1 (j - 4) the parity of the bits whose offset has bit j
// clear / set, byte 2 bits 0 / 1 the same for offset bit 8, bits 2 + 2m / 3 + 2m for
// bit position bit m clear / set.
inline Bytes SectorCode(const uint8_t* d) {
  unsigned c[3] = {};
  for (unsigned off = 0; off < 512; ++off)
    for (unsigned bit = 0; bit < 8; ++bit) {
      if (((d[off] >> bit) & 1) == 0) continue;
      for (unsigned j = 0; j < 9; ++j) {
        const unsigned pos = j < 8 ? 2 * (j % 4) : 0;
        c[j < 4 ? 0 : j < 8 ? 1 : 2] ^= 1u << (pos + ((off >> j) & 1));
      }
      for (unsigned m = 0; m < 3; ++m) c[2] ^= 1u << (2 + 2 * m + ((bit >> m) & 1));
    }
  return {static_cast<uint8_t>(~c[0]), static_cast<uint8_t>(~c[1]), static_cast<uint8_t>(~c[2])};
}

inline uint32_t Sum(const uint8_t* p, size_t n) {
  uint32_t s = 0;
  for (size_t k = 0; k < n; ++k) s += p[k];
  return s;
}

// A BBM page decoded, its header, sums and spare checked on the way.
struct BbmPage {
  Bytes bbt;
  std::vector<uint16_t> rgt;
};
inline BbmPage Decode(const uint8_t* p) {
  EXPECT_EQ(Bytes(p, p + 4), (Bytes{0x42, 0x42, 0x4D, 0x00}));
  EXPECT_EQ(Le32(p + 4), 32u);
  EXPECT_EQ(Le32(p + 8), 372u);
  EXPECT_EQ(Le16(p + 12), 340u);
  EXPECT_EQ(Le16(p + 14), 50u);
  EXPECT_EQ(Le16(p + 16), 260u);
  EXPECT_EQ(Le16(p + 18), 60u);
  EXPECT_EQ(Le32(p + 20), Sum(p + 32, 340));
  EXPECT_EQ(Le32(p + 24), Sum(p + 372, 680));
  EXPECT_EQ(Le32(p + 28), Sum(p, 28));
  EXPECT_TRUE(std::all_of(p + 1052, p + 2048, [](uint8_t b) { return b == 0xFF; }));
  const uint8_t* spare = p + 2048;
  Bytes want(64, 0xFF);
  want[6] = 'B';
  want[7] = 'M';
  want[8] = want[9] = 0;
  want[12] = 1052 & 0xFF;
  want[13] = 1052 >> 8;
  want[14] = want[15] = 0;
  for (int s = 0; s < 4; ++s) {
    const Bytes c = SectorCode(p + 512 * s);
    std::copy(c.begin(), c.end(), want.begin() + 2 + 16 * s);
  }
  const uint32_t sum = Sum(want.data(), 62);
  want[62] = static_cast<uint8_t>(sum);
  want[63] = static_cast<uint8_t>(sum >> 8);
  EXPECT_EQ(Bytes(spare, spare + 64), want);
  BbmPage out{Bytes(p + 32, p + 372), {}};
  for (int b = 0; b < 340; ++b) out.rgt.push_back(Le16(p + 372 + 2 * b));
  return out;
}

}  // namespace vultest
