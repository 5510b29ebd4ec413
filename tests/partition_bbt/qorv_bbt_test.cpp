// Scheme 75 on the contract driver: the table pages and the block heads read
// back from each socket's blocks and decoded by the test's own readers (the
// 2-bit map, the pattern and version in the spare, each chunk's 3-byte line
// and column parities with "AFM" and LP16/LP17 computed from their
// definition over the word-reversed map or the head's bytes, the head words
// and their crc32word from a table built bit by bit), the placement of the
// table blocks and its failures, the read-back with a blank part and the
// debug levels, the pre-program blocks and the refused set-ups.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/partition_bbt/BbtRig.h"
#include "tests/support/SchemeDriver.h"
#include "tests/support/host_error.h"

namespace {

using testsupport::Geometry;
using testsupport::SchemeDriver;
using namespace bbtrig;

constexpr uint32_t kN = 4096, kPages = 64, kPageBytes = 2112, kMain = 2048;
constexpr uint32_t kVersion = 0x11223344, kTotal = 5;

Geometry Part4k() {
  Geometry g = Geometry::Of(kN, kPages, 2048, 64);
  g.badMax = 40;
  return g;
}

// Partition 2 (blocks 20-59) holds block head 0, partition 3 (60-99) head 1.
const std::vector<Part> kParts = {{0, 19, 10}, {20, 59, 30}, {60, 99, 30}};
const std::vector<std::vector<uint32_t>> kBad = {{}, {kN - 1, kN - 3}, {24}, {kN - 2, 65}};

void Prepare(SchemeDriver& d, uint32_t headPartition = 2, uint32_t total = kTotal) {
  for (uint32_t n = 0; n < 16; ++n) {
    const Part p = n < kParts.size() ? kParts[n] : Part{0xFFFFFFFF, 0xFFFFFFFF, 0};
    const std::string k = "QMP Partition " + std::to_string(n + 1);
    d.host.SettingSet(k + " Start", p.start);
    d.host.SettingSet(k + " End", p.end);
    d.host.SettingSet(k + " Length", p.length);
  }
  d.host.SettingSet("QORV: SwVersion", kVersion);
  d.host.SettingSet("QORV: TotalBlocks", total);
  d.host.SettingSet("QORV: BlockHeadStartPartition", headPartition);
  d.ImageFill([](uint32_t blk, uint8_t* b) {
    if (blk >= 100 && blk + 2 < kN) return;
    for (uint32_t k = 0; k < kPages * kPageBytes; ++k) b[k] = static_cast<uint8_t>(k * 11 + blk);
    for (uint32_t p = 0; p < kPages; ++p) b[p * kPageBytes + kMain] = 0xFF;
  });
}

int Par(uint32_t v) {
  v ^= v >> 16;
  v ^= v >> 8;
  v ^= v >> 4;
  v ^= v >> 2;
  v ^= v >> 1;
  return static_cast<int>(v & 1);
}

// The spare field of a 512-byte chunk, from the code's definition.
Bytes Field(const uint8_t* c) {
  uint32_t lp[18] = {};
  uint8_t x = 0;
  for (uint32_t i = 0; i < 512; ++i) {
    x ^= c[i];
    for (uint32_t m = 0; m < 9; ++m) lp[2 * m + ((i >> m) & 1)] ^= static_cast<uint32_t>(Par(c[i]));
  }
  const int cp[6] = {Par(x & 0x55), Par(x & 0xAA), Par(x & 0x33), Par(x & 0xCC), Par(x & 0x0F), Par(x & 0xF0)};
  Bytes f(16, 0xFF);
  f[0] = f[1] = f[2] = 0;
  for (uint32_t b = 0; b < 8; ++b) {
    f[0] |= lp[b] << b;
    f[1] |= lp[8 + b] << b;
  }
  f[2] = static_cast<uint8_t>(lp[16] | lp[17] << 1 | cp[0] << 2 | cp[1] << 3 | cp[2] << 4 | cp[3] << 5 | cp[4] << 6 |
                              cp[5] << 7);
  f[3] = 'A', f[4] = 'F', f[5] = 'M';
  f[6] = static_cast<uint8_t>(lp[16] | lp[17] << 1);
  return f;
}

// crc32word with its table built bit by bit (most significant bit first).
uint32_t Crc32Word(const std::vector<uint32_t>& w) {
  uint32_t t[256];
  for (uint32_t k = 0; k < 256; ++k) {
    uint32_t c = k << 24;
    for (int s = 0; s < 8; ++s) c = (c & 0x80000000u) ? (c << 1) ^ 0x04C11DB7u : c << 1;
    t[k] = c;
  }
  uint32_t c = ~w[0];
  for (size_t i = 1; i < w.size(); ++i) {
    for (int s = 0; s < 4; ++s) c = t[c & 0xFF] ^ (c >> 8);
    c ^= w[i];
  }
  return ~c;
}

bool Bad(const std::vector<uint32_t>& bad, uint32_t b) { return std::find(bad.begin(), bad.end(), b) != bad.end(); }

void Programmed(SchemeDriver& d) {
  ProgramJob(d, 75, kBad, [&] { Prepare(d); });
}

TEST(QorvBbt, ChecksumOfTheTest) {
  EXPECT_EQ(Crc32Word({1, 0, 0}), 0xE9BFDDA9u);
  EXPECT_EQ(Crc32Word({0x12345678, 0x9ABCDEF0}), 0x3AF3962Du);
  EXPECT_EQ(Crc32Word({0xCAFEF00D}), 0xCAFEF00Du);
}

TEST(QorvBbt, TablePagesAndBlockHeadsOnEachSocket) {
  SchemeDriver d(Part4k());
  Programmed(d);
  EXPECT_TRUE(d.TakeViolations().empty());
  BadBlockMgr* s = d.Scheme();
  for (uint32_t dut = 0; dut < 4; ++dut) {
    SCOPED_TRACE("DUT " + std::to_string(dut));
    const std::vector<uint32_t>& bad = kBad[dut];
    for (uint32_t copy = 0; copy < 2; ++copy) {
      const uint32_t blk = TopGood(bad, copy, kN);
      if (dut == 1) {
        EXPECT_EQ(blk, copy == 0 ? 4094u : 4092u);
      }
      const Bytes page = d.Page(dut, blk, 0);
      for (uint32_t b = 0; b < kN; ++b) ASSERT_EQ((page[b / 4] >> (2 * (b % 4))) & 3, Bad(bad, b) ? 0 : 3) << b;
      EXPECT_TRUE(std::all_of(page.begin() + kN / 4, page.begin() + kMain, [](uint8_t v) { return v == 0xFF; }));
      for (uint32_t k = 0; k < 4; ++k) {
        Bytes reversed(page.begin() + 512 * k, page.begin() + 512 * (k + 1));
        for (uint32_t w = 0; w < 512; w += 4) std::reverse(reversed.begin() + w, reversed.begin() + w + 4);
        Bytes want = Field(reversed.data());
        if (k == 0) {
          std::copy_n(copy == 0 ? "Bbt0" : "1tbB", 4, want.begin() + 8);
          want[12] = 0x01;
        }
        EXPECT_EQ(Bytes(page.begin() + kMain + 16 * k, page.begin() + kMain + 16 * (k + 1)), want) << k;
      }
      EXPECT_TRUE(std::all_of(page.begin() + kMain + 64, page.end(), [](uint8_t v) { return v == 0xFF; }));
      const Bytes image = d.ImageBlock(kN - 1 - copy);
      EXPECT_EQ(d.Page(dut, blk, 1), Bytes(image.begin() + kPageBytes, image.begin() + 2 * kPageBytes));
    }
    for (uint32_t h = 0; h < 2; ++h) {
      SCOPED_TRACE("head " + std::to_string(h));
      const uint32_t start = kParts[1 + h].start;
      uint32_t first[4] = {};
      s->BlockNumTranslate(start, first);
      std::vector<uint32_t> want(32767, 0);
      want[0] = kVersion;
      for (uint32_t j = 0; j < kTotal; ++j) {
        uint32_t phys[4] = {};
        s->BlockNumTranslate(start + 3 + j, phys);
        want[1 + j] = phys[dut] - first[dut];
      }
      if (dut == 2 && h == 0) {
        EXPECT_EQ(std::vector<uint32_t>(want.begin() + 1, want.begin() + 6), (std::vector<uint32_t>{3, 5, 6, 7, 8}));
      }
      if (dut == 0) {
        EXPECT_EQ(std::vector<uint32_t>(want.begin() + 1, want.begin() + 6), (std::vector<uint32_t>{3, 4, 5, 6, 7}));
      }
      want.push_back(Crc32Word(want));
      for (uint32_t k = 0; k < 3; ++k) {
        uint32_t phys[4] = {};
        s->BlockNumTranslate(start + k, phys);
        std::vector<uint32_t> got;
        for (uint32_t p = 0; p < kPages; ++p) {
          const Bytes page = d.Page(dut, phys[dut], p);
          for (uint32_t w = 0; w < 512; ++w) got.push_back(Le32(page, 4 * w));
          for (uint32_t c = 0; c < 4; ++c)
            ASSERT_EQ(Bytes(page.begin() + kMain + 16 * c, page.begin() + kMain + 16 * (c + 1)),
                      Field(page.data() + 512 * c))
                << p << " " << c;
        }
        ASSERT_EQ(got, want) << k;
      }
    }
  }
  EXPECT_EQ(s->GetNumBlocksPreProg(), 2);
  uint32_t phys[4] = {};
  EXPECT_EQ(s->GetPreProgBlock(1, phys), static_cast<int>(kN - 2));
  EXPECT_EQ(phys[1], 4092u);
  const sim::HostError e = testsupport::HostErrorOf([&] { s->GetPreProgBlock(2, phys); });
  EXPECT_EQ(e.code, 553u);
  EXPECT_EQ(e.text, "GetPreProgBlock =>Paremeter Out of range");
}

// Five bad top blocks put both tables below the top four: that socket fails
// once with PROGRAM (address N-1, data N-5), though both tables miss; the
// others go on.
TEST(QorvBbt, TablesBelowTheTopFourFailTheirSocket) {
  SchemeDriver d(Part4k());
  for (uint32_t b = kN - 5; b < kN; ++b) d.FactoryBad(2, b);
  d.host.MisComparePolicySet(sim::SimHost::MisComparePolicy::kContinue);
  Prepare(d);
  ASSERT_NE(d.Start(75), nullptr);
  d.DeviceSet();
  const auto reports = d.host.MisCompares();
  ASSERT_EQ(reports.size(), 1u);
  for (const auto& r : reports) {
    EXPECT_EQ(r.op, static_cast<uint32_t>(AlgorithmTypes::PROGRAM));
    EXPECT_EQ(r.mask, 1u << 2);
    EXPECT_EQ(r.address, kN - 1);
    EXPECT_EQ(r.data, kN - 5);
  }
  const auto events = d.host.EventLog();
  EXPECT_NE(std::find(events.begin(), events.end(), "Dut 2 BB in the BBT area exceed 2, cause BBT to block 4090\n"),
            events.end());
  EXPECT_NE(std::find(events.begin(), events.end(), "Dut 2 BB in the BBT area exceed 2, cause BBT to block 4089\n"),
            events.end());
}

// A second job on the first job's top four blocks; socket 0's main table is
// replaced by one that lists its own block. Whatever the debug level, the
// same bad blocks and program and erase maps; only the lines differ.
TEST(QorvBbt, ReadBackTakesTheTablesAtEveryDebugLevelAlike) {
  std::vector<Bytes> dumps[4];
  {
    SchemeDriver first(Part4k());
    Programmed(first);
    for (uint32_t dut = 0; dut < 4; ++dut)
      for (uint32_t b = kN - 4; b < kN; ++b) dumps[dut].push_back(first.Page(dut, b, 0));
  }
  // The listing of block 4095 itself on socket 0's table, its codes untouched.
  dumps[0][3][(kN - 1) / 4] &= 0x3F;
  std::vector<uint8_t> masks[4];
  std::vector<bool> maps[4];
  for (uint32_t level = 0; level < 4; ++level) {
    SCOPED_TRACE(level);
    SchemeDriver d(Part4k());
    for (uint32_t dut = 0; dut < 3; ++dut)  // the fourth part is blank
      for (uint32_t b = 0; b < 4; ++b)
        if (!dumps[dut][b].empty()) d.RawWrite(dut, kN - 4 + b, 0, 0, dumps[dut][b]);
    d.host.SettingSet("bad block detection", 1);
    d.host.SettingSet("Debug Messages in Eventlog", level);
    d.host.MisComparePolicySet(sim::SimHost::MisComparePolicy::kContinue);
    Prepare(d);
    ASSERT_NE(d.Start(75), nullptr);
    ASSERT_TRUE(d.DeviceSet());
    ExpectTablesTaken(d, kBad, kN);  // socket 0's 4,095 not among them
    for (uint32_t b = 0; b < kN; ++b) {
      masks[level].push_back(d.BadMask(b));
      maps[level].push_back(d.host.SectorSelectedGet(SECTOR_MAP_PROG, b));
      maps[level].push_back(d.host.SectorSelectedGet(SECTOR_MAP_ERASE, b));
    }
    const auto events = d.host.EventLog();
    const auto count = [&](const std::string& prefix) {
      return std::count_if(events.begin(), events.end(), [&](const std::string& e) { return e.rfind(prefix, 0) == 0; });
    };
    EXPECT_EQ(count("BBmark found: s:4 b:4095 i:0, Disabling"), level == 1 ? 1 : 0);
    EXPECT_EQ(count("BBmark found: s:4 b:4095 i:0, Enabling"), level >= 2 ? 1 : 0);
    EXPECT_EQ(count("BB-Signature found in device: "), level >= 2 ? 3 : 0);
  }
  for (uint32_t level = 1; level < 4; ++level) {
    EXPECT_EQ(masks[level], masks[0]);
    EXPECT_EQ(maps[level], maps[0]);
  }
}

TEST(QorvBbt, RefusedSetUps) {
  struct Case {
    uint32_t headPartition, total, imgBlocks;
    const char* text;
  };
  const Case cases[] = {
      {2, kN - 20 - 3 + 1, 0, "QORV: TotalBlocks 4074 runs past the device or the block head."},
      {3, kTotal, 0, "QORV: BlockHeadStartPartition 3: partition 4 is not used."},
      {16, kTotal, 0, "QORV: BlockHeadStartPartition 16: partition 16 is not used."},
      {0, kTotal, 0, "QORV: BlockHeadStartPartition 0: partition 0 is not used."},
      {2, kTotal, kN - 1, "The image must reach blocks 4094 and 4095, which hold the bad block tables."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Geometry g = Part4k();
    g.imgBlocks = c.imgBlocks;
    SchemeDriver d(g);
    Prepare(d, c.headPartition, c.total);
    const sim::HostError e = testsupport::HostErrorOf([&] { d.Start(75); });
    EXPECT_EQ(e.code, 553u);
    EXPECT_EQ(e.text, c.text);
    // The reach refusal is the image-reach check's, the others the scheme's.
    const bool reach = std::string(c.text).rfind("The image must reach", 0) == 0;
    EXPECT_EQ(e.file, reach ? "..\\ImageReach" : "..\\BBMgr_BBM_QORV");
  }
}

}  // namespace
