// Scheme 183 on the contract driver: refused on this part (pages too small
// for its table), and on 4,096 + 224-byte pages with 128 and 64 pages a
// block: the pair placement against the test's own pair walk, every table
// page decoded at its offsets, and each coded sector's 13 bytes checked
// against the test's long division by the BCH generator.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "tests/support/SchemeDriver.h"
#include "tests/support/host_error.h"

namespace {

using testsupport::Geometry;
using testsupport::SchemeDriver;
using Bytes = std::vector<uint8_t>;
constexpr uint32_t kNo = 0xFFFFFFFFu;
constexpr uint32_t kN = 4096, kMain = 4096, kSpare = 224, kPageBytes = kMain + kSpare;

uint32_t Entry(const Bytes& p, uint32_t at) {
  EXPECT_EQ(p[at + 2], 0) << at;
  EXPECT_EQ(p[at + 3], 0) << at;
  return p[at] | p[at + 1] << 8;
}

// The code of 515 input bytes: each pair of the first 512 exchanged and bytes
// 512 and 514 exchanged, bits taken bit 0 first, the first the highest
// coefficient; the remainder of m(x) x^104 by g(x) (0x115F914E07B0C138741C5C4FB23)
// in 13 bytes, byte b bit k = x^(8b+k).
Bytes Bch(const Bytes& in) {
  Bytes msg(515);
  for (uint32_t i = 0; i < 512; ++i) msg[i] = in[i ^ 1];
  msg[512] = in[514], msg[513] = in[513], msg[514] = in[512];
  const uint64_t gLo = 0x0C138741C5C4FB23ull, gHi = 0x115F914E07Bull;  // g without x^104: bits 0..63, 64..103
  uint64_t lo = 0, hi = 0;
  for (uint8_t byte : msg) {
    for (int b = 0; b < 8; ++b) {
      const uint64_t fb = ((hi >> 39) & 1u) ^ ((byte >> b) & 1u);
      hi = ((hi << 1) | (lo >> 63)) & ((1ull << 40) - 1);
      lo <<= 1;
      if (fb) lo ^= gLo, hi ^= gHi;
    }
  }
  Bytes out(13);
  for (int b = 0; b < 13; ++b) out[b] = static_cast<uint8_t>(b < 8 ? lo >> (8 * b) : hi >> (8 * (b - 8)));
  return out;
}

// The sector's coded input: its 512 bytes, then slice bytes 0..2.
Bytes SectorInput(const Bytes& page, uint32_t k) {
  Bytes m(page.begin() + 512 * k, page.begin() + 512 * k + 512);
  m.insert(m.end(), page.begin() + kMain + 16 * k, page.begin() + kMain + 16 * k + 3);
  return m;
}

TEST(PairTable, SectorCodeOfItsDefinition) {
  Bytes m(515, 0);
  EXPECT_EQ(Bch(m), Bytes(13, 0));
  m[0] = 1;
  EXPECT_EQ(Bch(m), (Bytes{0xC5, 0x74, 0x2D, 0x4E, 0x6C, 0x48, 0x24, 0xFE, 0xA4, 0xD0, 0x98, 0x62, 0x56}));
  m[0] = 0, m[512] = 1;
  EXPECT_EQ(Bch(m), (Bytes{0xDE, 0xBE, 0xD3, 0x47, 0x6F, 0x94, 0x78, 0x71, 0xA8, 0xFE, 0xFE, 0xB0, 0x78}));
}

TEST(PairTable, RefusedWhereItsTablePageDoesNotFit) {
  SchemeDriver d;  // 2,048 + 64
  const sim::HostError e = testsupport::HostErrorOf([&] { d.Start(183); });
  EXPECT_EQ(e.code, 553u);
  EXPECT_NE(e.text.find("3,584"), std::string::npos) << e.text;
  EXPECT_NE(e.text.find("3,292"), std::string::npos) << e.text;
}

// Pairs from `start` while k < end, each past every pair holding a bad block.
std::vector<uint32_t> Reference(const std::set<uint32_t>& bad, uint32_t& freePairs) {
  std::vector<uint32_t> map(kN, kNo);
  auto pairBad = [&](uint32_t p) { return bad.count(p) || bad.count(p + 1); };
  uint32_t p = 0, k = 0;
  for (k = 0; k < 64; k += 2, p += 2) {
    while (pairBad(p)) p += 2;
    if (p + 1 < 64) map[k] = p, map[k + 1] = p + 1;
  }
  p = 64;
  for (k = 64; k < kN - 208; k += 2, p += 2) {
    while (pairBad(p)) p += 2;
    if (p + 1 < kN) map[k] = p, map[k + 1] = p + 1;
  }
  freePairs = 0;
  for (; k < kN; k += 2, p += 2) {
    while (pairBad(p)) p += 2;
    if (p + 1 >= kN) break;
    map[k] = p, map[k + 1] = p + 1, ++freePairs;
  }
  return map;
}

void TablesOf(uint32_t pages) {
  Geometry g = Geometry::Of(kN, pages, kMain, kSpare);
  g.imgBlocks = 72;  // through the table blocks
  SchemeDriver d(g);
  const std::vector<std::set<uint32_t>> bad = {{}, {65}, {100, 101}, {70, 3890, 3891, 3999}};
  for (uint32_t dut = 0; dut < 4; ++dut)
    for (uint32_t b : bad[dut]) d.FactoryBad(dut, b);
  d.ImageFill([&](uint32_t blk, uint8_t* b) {
    if (blk < 64) return;
    for (uint64_t k = 0; k < uint64_t{pages} * kPageBytes; ++k) b[k] = static_cast<uint8_t>(k * 11 + blk);
    for (uint32_t p = 0; p < pages; ++p) b[uint64_t{p} * kPageBytes + kMain] = 0xFF;
  });
  ASSERT_NE(d.Start(183), nullptr);
  ASSERT_TRUE(d.DeviceSet());
  d.Program();
  EXPECT_TRUE(d.Verify().empty());
  for (uint32_t b = 0; b < 64; ++b) EXPECT_EQ(d.ProgramCount(0, b, 0), 0u);
  uint32_t lastSeen = 0, freeLists = 0;
  for (uint32_t dut = 0; dut < 4; ++dut) {
    SCOPED_TRACE("DUT " + std::to_string(dut));
    uint32_t freePairs = 0;
    const std::vector<uint32_t> map = Reference(bad[dut], freePairs);
    uint32_t phys[4];
    for (uint32_t l = 0; l < kN; ++l) {
      d.Scheme()->BlockNumTranslate(l, phys);
      ASSERT_EQ(phys[dut], map[l]) << l;
    }
    uint32_t badPairs = 0;
    for (uint32_t b : bad[dut])
      if (!(b % 2 == 1 && bad[dut].count(b - 1))) badPairs += 2;
    for (uint32_t l = 64; l < 72; ++l) {
      const Bytes img = d.ImageBlock(l);
      for (uint32_t p = 0; p < pages; ++p) {
        const Bytes page = d.Page(dut, map[l], p);
        const Bytes own(img.begin() + uint64_t{p} * kPageBytes, img.begin() + uint64_t{p + 1} * kPageBytes);
        const uint32_t n = ((l - 64) / 2 * pages) / 2 + p / 2;
        if (n >= 236) {
          ASSERT_EQ(page, own) << l << " page " << p;
          continue;
        }
        lastSeen = std::max(lastSeen, n);
        const bool odd = p % 2 == 1, last = !odd && n == 235;
        Bytes expect = own;
        auto put = [&](uint32_t at, uint32_t v) {
          EXPECT_EQ(Entry(page, at), v & 0xFFFF) << l << " page " << p << " at " << at;
          for (uint32_t k = 0; k < 4; ++k) expect[at + k] = page[at + k];
        };
        if (odd) {
          for (uint32_t t = 0; t < 8; ++t) put(16 + 4 * t, map[112 + 16 * n + 2 * t]);
        } else {
          for (uint32_t t = 0; t < 24; ++t) put(12 + 4 * t, map[64 + 2 * t]);
          for (uint32_t t = 0; t < 8; ++t) put(1208 + 4 * t, map[112 + 16 * n + 2 * t]);
          put(1804, map[64 + 2 * ((l - 64) / 2)]);
          if (last) {
            ++freeLists;
            put(2256, freePairs);
            for (uint32_t j = 0; j < freePairs; ++j) put(2260 + 4 * j, map[kN - 208 + 2 * j]);
          }
          put(3284, kN - 64 - badPairs);
          put(3288, badPairs);
        }
        for (uint32_t k = 0; k < 8; ++k) {
          const bool coded = last || (odd ? k == 0 : (k == 0 || k == 2 || k == 3 || k == 6));
          const uint32_t slice = kMain + 16 * k;
          if (coded) {
            EXPECT_EQ(Bytes(page.begin() + slice + 3, page.begin() + slice + 16), Bch(SectorInput(page, k)))
                << l << " page " << p << " sector " << k;
            for (uint32_t b = 3; b < 16; ++b) expect[slice + b] = page[slice + b];
          }
        }
        ASSERT_EQ(page, expect) << l << " page " << p;  // nothing else changed
      }
    }
  }
  EXPECT_EQ(lastSeen, pages == 128 ? 235u : 127u);
  // 128 pages: pages 86 of both blocks of the fourth pair; 64 pages: none.
  EXPECT_EQ(freeLists, pages == 128 ? 8u : 0u);
}

TEST(PairTable, TablePagesOn128PageBlocks) { TablesOf(128); }
TEST(PairTable, TablePagesOn64PageBlocks) { TablesOf(64); }

}  // namespace
