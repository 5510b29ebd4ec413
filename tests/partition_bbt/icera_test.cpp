// Schemes 152 and 240 on the contract driver: the header area, boot copies
// and file-system partition on four sockets, each socket's header and bitmap
// pages decoded by the test (checksum, fields, bitmap) with every chunk code
// recomputed by the test's own forms of the two codes (the parity rule of
// the 2-byte code, the BCH-4 shift register), and the bitmap pages read back
// as the scheme's table in a second device set.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "bbm/partition_bbt/IceraLayout.h"
#include "tests/support/SchemeDriver.h"
#include "tests/support/host_error.h"

namespace {

using testsupport::Geometry;
using testsupport::SchemeDriver;
using Bytes = std::vector<uint8_t>;

constexpr uint32_t kN = 4096, kPages = 4, kMain = 2048, kPageBytes = 2112;

uint32_t Le32(const uint8_t* b) { return b[0] | b[1] << 8 | b[2] << 16 | static_cast<uint32_t>(b[3]) << 24; }

uint32_t Checksum(const uint8_t* d, uint32_t n) {
  uint32_t sum = 0;
  for (uint32_t k = 0; k + 4 <= n; k += 4) sum += d[k + 1] * 65536u + d[k] * 256u + d[k + 2];
  while (sum >> 16) sum = (sum & 0xFFFF) | (sum >> 16);
  return ~sum;
}

uint32_t Bit(uint32_t v, int b) { return (v >> b) & 1u; }

uint16_t HammingCode(const uint8_t* d, uint32_t n) {
  uint32_t x = 0, idx = 0;
  for (uint32_t j = 0; j < n; ++j) {
    x ^= d[j];
    if (__builtin_popcount(d[j]) & 1) idx ^= j;
  }
  const uint32_t c0 = Bit(x, 0) ^ Bit(x, 1) ^ Bit(x, 5) ^ Bit(x, 6) ^ Bit(x, 7);
  const uint32_t c1 = Bit(x, 1) ^ Bit(x, 3) ^ Bit(x, 4) ^ Bit(x, 7);
  const uint32_t c2 = Bit(x, 0) ^ Bit(x, 1) ^ Bit(x, 2) ^ Bit(x, 4) ^ Bit(x, 6);
  const uint32_t c3 = Bit(x, 0) ^ Bit(x, 2) ^ Bit(x, 3) ^ Bit(x, 5);
  return static_cast<uint16_t>(c0 | c1 << 1 | c2 << 2 | c3 << 3 | idx << 4);
}

// The 52-bit shift register of the BCH-4 code, bits fed bit 0 first.
uint64_t BchParity(const uint8_t* d, uint32_t n) {
  uint64_t s = 0;
  for (uint32_t j = 0; j < n; ++j) {
    for (int b = 0; b < 8; ++b) {
      const uint64_t f = (s ^ (d[j] >> b)) & 1u;
      s >>= 1;
      if (f) s ^= 0x000974798D860000ull;
    }
  }
  return s;
}

// Every chunk's code field as the Part defines it, in chunk order.
bool CodesHold(uint32_t id, const Bytes& page) {
  Bytes p = page;
  for (uint32_t k = 0; k < 4; ++k) {
    const uint32_t at = kMain + 8 + 16 * k;
    if (id == 152) {
      p[at] = p[at + 1] = 0;
      const uint16_t c = HammingCode(p.data() + 528 * k, 528);
      if (page[at] != (c & 0xFF) || page[at + 1] != (c >> 8)) return false;
    } else {
      const uint32_t len = k == 3 ? at - 528 * k : 528;
      const uint64_t s = BchParity(p.data() + 528 * k, len);
      for (uint32_t b = 0; b < 8; ++b) {
        const uint64_t v = b < 4 ? (s >> (8 * b)) : (s >> (32 + 8 * (b - 4)));
        if (page[at + b] != static_cast<uint8_t>(b < 7 ? v : 0)) return false;
      }
    }
    p[at] = page[at];
    p[at + 1] = page[at + 1];
  }
  return true;
}

TEST(Icera, CodesOfTheirDefinitionsOnTheWorkedValues) {
  EXPECT_EQ(Checksum(Bytes(56, 0).data(), 56), 0xFFFFFFFFu);
  EXPECT_EQ(Checksum(Bytes(56, 0xFF).data(), 56), 0xFFFF0000u);
  EXPECT_EQ(IceraLayout::CalculateChecksumI4(Bytes(56, 0xFF).data(), 56), 0xFFFF0000u);
  Bytes c(528, 0);
  EXPECT_EQ(HammingCode(c.data(), 528), 0);
  c[5] = 1;
  EXPECT_EQ(HammingCode(c.data(), 528), 0x5D);
  Bytes b(520, 0);
  b[3] = 1;
  EXPECT_EQ(BchParity(b.data(), 520), 0x662723E2CD06Eull);
}

Geometry Part() {
  Geometry g = Geometry::Of(kN, kPages, kMain, 64);
  g.badMax = 80;
  return g;
}

// DUT 0 clean; DUT 1 a bad boot block; DUT 2 a bad partition block; DUT 3 a
// bad spare of the boot area and two more in the partition.
const std::vector<std::vector<uint32_t>> kBad = {{}, {5}, {20}, {9, 16, 17}};

void Job(SchemeDriver& d, uint32_t id) {
  for (uint32_t dut = 0; dut < 4; ++dut)
    for (uint32_t b : kBad[dut]) d.FactoryBad(dut, b);
  d.ImageFill([](uint32_t blk, uint8_t* b) {
    if (blk >= 40) return;
    for (uint32_t k = 0; k < kPages * kPageBytes; ++k) b[k] = static_cast<uint8_t>(k * 7 + blk);
    for (uint32_t p = 0; p < kPages; ++p) b[p * kPageBytes + kMain] = 0xFF;  // the mark column stays good
  });
  ASSERT_NE(d.Start(id), nullptr);
  ASSERT_TRUE(d.DeviceSet());
  d.Program();
  EXPECT_TRUE(d.Verify().empty());
}

TEST(Icera, HeaderAndBitmapPagesOfEverySocket) {
  for (uint32_t id : {152u, 240u}) {
    SCOPED_TRACE(id);
    SchemeDriver d(Part());
    Job(d, id);
    const std::vector<std::vector<uint32_t>> boot = {{4, 5, 6, 7}, {4, 6, 7, 8}, {4, 5, 6, 7}, {4, 5, 6, 7}};
    for (uint32_t dut = 0; dut < 4; ++dut) {
      SCOPED_TRACE(dut);
      for (uint32_t c = 0; c < 4; ++c) {
        const Bytes h = d.Page(dut, c, 0);
        const Bytes img = d.ImageBlock(c);
        EXPECT_EQ(Le32(h.data()), Checksum(h.data() + 4, 56));
        EXPECT_EQ(Bytes(h.begin() + 4, h.begin() + 16), Bytes(img.begin() + 4, img.begin() + 16));
        EXPECT_EQ(Le32(h.data() + 16), kN);
        EXPECT_EQ(Le32(h.data() + 20), c);
        for (uint32_t k = 0; k < 4; ++k) EXPECT_EQ(Le32(h.data() + 24 + 4 * k), boot[dut][k]);
        EXPECT_EQ(Bytes(h.begin() + 40, h.begin() + kMain), Bytes(img.begin() + 40, img.begin() + kMain));
        EXPECT_TRUE(CodesHold(id, h));
        const Bytes m = d.Page(dut, c, 1);
        for (uint32_t blk = 0; blk < kN; ++blk) {
          const bool bad = std::find(kBad[dut].begin(), kBad[dut].end(), blk) != kBad[dut].end();
          ASSERT_EQ((m[blk / 8] >> (blk % 8)) & 1, bad ? 1 : 0) << blk;
        }
        EXPECT_EQ(Bytes(m.begin() + kN / 8, m.begin() + kMain), Bytes(kMain - kN / 8, 0));
        EXPECT_TRUE(CodesHold(id, m));
        // Pages 2 on are the image's.
        EXPECT_EQ(d.Page(dut, c, 2), Bytes(img.begin() + 2 * kPageBytes, img.begin() + 3 * kPageBytes));
      }
    }
    // The boot area's spares 8..15 are left out; the partition skips from 16.
    for (uint32_t b = 8; b < 16; ++b) EXPECT_EQ(d.ProgramCount(0, b, 0), 0u) << b;
    uint32_t p[4];
    d.Scheme()->BlockNumTranslate(16, p);
    EXPECT_EQ(p[0], 16u);
    EXPECT_EQ(p[3], 18u);
    d.Scheme()->BlockNumTranslate(20, p);
    EXPECT_EQ(p[2], 21u);
    EXPECT_EQ(p[3], 22u);
  }
}

// The bitmap pages are the table of the next device set: all four copies
// must pass, and one changed code bit sends the scan back to the marks.
TEST(Icera, BitmapPagesReadBackOnlyWhenEveryCopyPasses) {
  for (uint32_t id : {152u, 240u}) {
    for (bool flip : {false, true}) {
      SCOPED_TRACE(std::to_string(id) + (flip ? " flipped" : ""));
      SchemeDriver d(Part());
      d.host.SettingSet("bad block detection", 2);  // tables, else the marks
      Job(d, id);
      // Marked after programming: only a mark scan sees it.
      d.RawWrite(0, 100, 0, kMain, {0x00});
      d.RawWrite(0, 100, 1, kMain, {0x00});
      if (flip) {
        Bytes m = d.Page(2, 3, 1);
        const uint32_t at = kMain + 8 + 16 * 1 + (id == 152 ? 1 : 5);
        d.RawWrite(2, 3, 1, at, {static_cast<uint8_t>(m[at] ^ 0x10)});
      }
      ASSERT_TRUE(d.DeviceSet());
      auto* s = static_cast<IceraLayout*>(d.Scheme());
      EXPECT_EQ(s->m_last_table_page, flip ? 2 : 3);
      EXPECT_EQ(d.BadMask(100), flip ? 0x1 : 0x0);
      EXPECT_EQ(d.BadMask(5), 0x2);
      EXPECT_EQ(d.BadMask(17), 0x8);
    }
  }
}

// With an allowance of 2, a bad header block is left out on its socket alone.
TEST(Icera, AllowedBadHeaderBlockIsLeftUnprogrammed) {
  SchemeDriver d(Part());
  d.host.SettingSet("ICERA: Max BB in Header Area", 2);
  d.FactoryBad(1, 2);
  d.ImageFill([](uint32_t blk, uint8_t* b) {
    if (blk < 8) std::memset(b, 0x30 + blk, kPages * kPageBytes);
  });
  ASSERT_NE(d.Start(152), nullptr);
  EXPECT_EQ(d.Scheme()->BBMDisturbBlankCheck(), 1);
  ASSERT_TRUE(d.DeviceSet());
  d.Program();
  EXPECT_TRUE(d.Verify().empty());
  for (uint32_t page = 0; page < kPages; ++page) {
    EXPECT_EQ(d.ProgramCount(1, 2, page), 0u) << page;
    EXPECT_EQ(d.ProgramCount(0, 2, page), 1u) << page;
  }
  EXPECT_TRUE(d.host.MisCompares().empty());
}

TEST(Icera, SocketsOverTheirAreasAllowancesFail) {
  const struct {
    std::vector<uint32_t> bad;
    const char* line;
  } cases[] = {
      {{1}, "There are too many bad blocks(1) within header copy area on DUT3, only #0 BB allowed\n"},
      {{4, 5, 6, 7, 8, 9, 10, 11, 12},
       "There are too many bad blocks(9) within boot code copy area on DUT3, only #8 BB allowed\n"},
  };
  for (const auto& c : cases) {
    SchemeDriver d(Part());
    for (uint32_t b : c.bad) d.FactoryBad(1, b);
    ASSERT_NE(d.Start(152), nullptr);
    d.DeviceSet();
    const auto mc = d.host.MisCompares();
    ASSERT_EQ(mc.size(), 1u);
    EXPECT_EQ(mc[0].mask, 0x2);
    const auto log = d.host.EventLog();
    EXPECT_NE(std::find(log.begin(), log.end(), std::string(c.line)), log.end()) << c.line;
  }
}

TEST(Icera, PartitionsFromTheirSettings) {
  SchemeDriver d(Part());
  d.host.SettingSet("ICERA: Filesystem 1st Partition Blocks", 100);
  d.host.SettingSet("ICERA: Filesystem 2nd Partition Start Block", 200);
  d.host.SettingSet("ICERA: Filesystem 2nd Partition Blocks", 50);
  d.host.SettingSet("ICERA: Filesystem 3rd Partition Start Block", 150);  // not above the 2nd: unused
  d.FactoryBad(0, 200);
  ASSERT_NE(d.Start(240), nullptr);
  auto* s = static_cast<IceraLayout*>(d.Scheme());
  EXPECT_EQ(s->m_dwFSPartBBMax[0], 200u - 116u);
  EXPECT_EQ(s->m_dwFSPartStart[2], kN - 80);
  ASSERT_TRUE(d.DeviceSet());
  uint32_t p[4];
  d.Scheme()->BlockNumTranslate(200, p);
  EXPECT_EQ(p[0], 201u);
  EXPECT_EQ(s->FindFSPartition(150), -1);
  EXPECT_EQ(s->FindFSPartition(249), 1);
  d.Program();
  EXPECT_EQ(d.ProgramCount(1, 150, 0), 0u);  // in no partition: left out
}

}  // namespace
