// A reader of UBI erase-counter header pages written from the formats'
// descriptions: the header with its words stored byte-reversed, its CRC
// taken bit by bit, and the BCH-4 spare code of each 512-byte sector by a
// bit-serial division by the code's generator.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace ubireader {

// An entry of the image's partition table.
struct Entry {
  uint32_t ls, lsize, ps, psize;
  uint8_t ubi;
};

// The table bytes of a header page (`bytes` long, 0xFF elsewhere): the count
// at 4, the entries little-endian from 0x200 (swapped in pairs for a 16-bit
// part), the flags from 0x2F0.
inline std::vector<uint8_t> TableBytes(uint32_t count, const std::vector<Entry>& es, size_t bytes, bool swap = false) {
  std::vector<uint8_t> h(bytes, 0xFF);
  const auto le = [&](size_t at, uint32_t v) {
    for (int k = 0; k < 4; ++k) h[at + k] = uint8_t(v >> (8 * k));
  };
  le(4, count);
  for (size_t u = 0; u < es.size(); ++u) {
    le(0x200 + 16 * u, es[u].ls);
    le(0x204 + 16 * u, es[u].lsize);
    le(0x208 + 16 * u, es[u].ps);
    le(0x20C + 16 * u, es[u].psize);
    h[0x2F0 + u] = es[u].ubi;
  }
  for (size_t k = 0x200; swap && k < 0x2F0; k += 2) std::swap(h[k], h[k + 1]);
  return h;
}

// Reflected CRC-32 from 0xFFFFFFFF, bit by bit, no final inversion.
inline uint32_t CrcBits(const uint8_t* p, size_t n) {
  uint32_t c = 0xFFFFFFFFu;
  for (size_t i = 0; i < n; ++i) {
    c ^= p[i];
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ ((c & 1u) ? 0xEDB88320u : 0u);
  }
  return c;
}

// x^56 d(x) mod g(x) for the 521-byte message, bit 7 first, g of degree 56.
inline std::vector<uint8_t> Bch4Parity(const uint8_t* msg) {
  const uint64_t g = 0x1B98B3A06375B75ull;  // x^56 implied above bit 55
  uint64_t r = 0;
  for (int i = 0; i < 521; ++i) {
    for (int b = 7; b >= 0; --b) {
      const uint64_t in = (msg[i] >> b) & 1u;
      const uint64_t top = ((r >> 55) & 1u) ^ in;
      r = (r << 1) & ((1ull << 56) - 1);
      if (top) r ^= g & ((1ull << 56) - 1);
    }
  }
  std::vector<uint8_t> p(7);
  for (int k = 0; k < 7; ++k) p[k] = uint8_t(r >> (48 - 8 * k));
  return p;
}

// Checks a header page as a UBI reader would (the words stored byte-reversed).
inline void ExpectHeaderPage(const uint8_t* page, const uint8_t seq[4], uint32_t mainBytes) {
  uint8_t be[64];
  for (int w = 0; w < 64; w += 4) {
    for (int k = 0; k < 4; ++k) be[w + k] = page[w + 3 - k];
  }
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(be), 4), "UBI#");
  EXPECT_EQ(be[4], 1);
  for (int k : {5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}) EXPECT_EQ(be[k], 0);
  EXPECT_EQ((be[16] << 24 | be[17] << 16 | be[18] << 8 | be[19]), 0x800);
  EXPECT_EQ((be[20] << 24 | be[21] << 16 | be[22] << 8 | be[23]), 0x1000);
  EXPECT_EQ(std::vector<uint8_t>(page + 24, page + 28), std::vector<uint8_t>(seq, seq + 4));
  const uint32_t crc = uint32_t(be[60]) << 24 | uint32_t(be[61]) << 16 | uint32_t(be[62]) << 8 | be[63];
  EXPECT_EQ(crc, CrcBits(be, 60));
  for (uint32_t k = 64; k < mainBytes; ++k) ASSERT_EQ(page[k], 0xFF) << k;
  for (uint32_t i = 0; i < mainBytes / 512; ++i) {
    uint8_t msg[521];
    std::memcpy(msg, page + 512 * i, 512);
    std::memset(msg + 512, 0xFF, 9);
    const uint8_t* chunk = page + mainBytes + 16 * i;
    for (int k = 0; k < 9; ++k) EXPECT_EQ(chunk[k], 0xFF);
    EXPECT_EQ(std::vector<uint8_t>(chunk + 9, chunk + 16), Bch4Parity(msg)) << "sector " << i;
  }
}

// The t = 8 code over GF(2^13) of a 512-byte sector in its reflected form,
// step by step as written down: the sector as one 4,096-bit number (byte 0
// lowest); 4,096 times the low bit out, the number shifted right, and when
// the bit was 1 the reflected generator G = 0xC4DF23A382E1C830DE07289FA8
// XORed into it; the code is its 13 low bytes, lowest first.
inline std::vector<uint8_t> Bch8Reflected(const uint8_t* d) {
  static const uint8_t kG[13] = {0xA8, 0x9F, 0x28, 0x07, 0xDE, 0x30, 0xC8, 0xE1, 0x82, 0xA3, 0x23, 0xDF, 0xC4};
  std::vector<uint8_t> r(d, d + 512);
  for (int step = 0; step < 4096; ++step) {
    const unsigned bit = r[0] & 1u;
    for (size_t k = 0; k + 1 < r.size(); ++k) r[k] = uint8_t((r[k] >> 1) | (r[k + 1] << 7));
    r.back() = uint8_t(r.back() >> 1);
    for (int k = 0; bit != 0 && k < 13; ++k) r[k] ^= kG[k];
  }
  return std::vector<uint8_t>(r.begin(), r.begin() + 13);
}

}  // namespace ubireader
