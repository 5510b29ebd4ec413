// Scheme 267 on the contract driver: page 0 of block 0 read back as the
// partition header (magic, count, nine entries of physical start, length and
// extent, names; little-endian) with its spare (85 19, four sector codes
// checked with the bit-serial encoder the format spells out), the gaps
// between the partitions' data left out, and the tables refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "tests/codec/gf2_oracle.h"
#include "tests/skip/skip_readers.h"
#include "tests/support/SchemeDriver.h"
#include "tests/support/host_error.h"

namespace {

using skipread::Le32;
using testsupport::Geometry;
using testsupport::SchemeDriver;

constexpr uint32_t kN = 256, kPages = 4, kPageBytes = 2112;
constexpr uint32_t kBlockBytes = kPages * 2048;

// The sector code as the format spells it: register R[0..103], message bits
// bit 7 first, byte m = R[103 - 8m] (bit 7) .. R[96 - 8m].
std::vector<uint8_t> SectorEcc(const uint8_t* d) {
  const std::vector<int> g = gf2::FromMask("115f914e07b0c138741c5c4fb23");
  std::vector<int> r(104, 0);
  for (int i = 0; i < 512 * 8; ++i) {
    const int f = ((d[i / 8] >> (7 - i % 8)) & 1) ^ r[103];
    for (int j = 103; j >= 1; --j)
      r[static_cast<size_t>(j)] = r[static_cast<size_t>(j - 1)] ^ (f & g[static_cast<size_t>(j)]);
    r[0] = f & g[0];
  }
  std::vector<uint8_t> out(13, 0);
  for (int m = 0; m < 13; ++m)
    for (int k = 0; k < 8; ++k)
      out[static_cast<size_t>(m)] |= static_cast<uint8_t>(r[static_cast<size_t>(103 - 8 * m - k)] << (7 - k));
  return out;
}

struct Part {
  uint32_t start, end, length;
};
// Nine partitions of ten blocks from block 0, eight data blocks each.
std::vector<Part> Nine() {
  std::vector<Part> p;
  for (uint32_t j = 0; j < 9; ++j) p.push_back({10 * j, 10 * j + 9, 8});
  return p;
}

void Configure(SchemeDriver& d, const std::vector<Part>& parts) {
  for (size_t j = 0; j < parts.size(); ++j) {
    const std::string key = "QMP Partition " + std::to_string(j + 1);
    d.host.SettingSet(key + " Start", parts[j].start);
    d.host.SettingSet(key + " End", parts[j].end);
    d.host.SettingSet(key + " Length", parts[j].length);
  }
}

Geometry Small() {
  Geometry g = Geometry::Of(kN, kPages, 2048, 64);
  g.badMax = 8;
  g.imgBlocks = 90;
  return g;
}

uint32_t Phys(const std::vector<uint32_t>& bad, uint32_t log) { return skipread::FromBottom(bad, log); }

TEST(SkipIbrel, EachSocketsHeaderPlacesThePartitionsPastItsBadBlocks) {
  SchemeDriver d(Small());
  const std::vector<std::vector<uint32_t>> bad = {{}, {15}, {kN - 1}, {3, 47}};
  for (uint32_t dut = 0; dut < 4; ++dut)
    for (uint32_t b : bad[dut]) d.FactoryBad(dut, b);
  const std::vector<Part> parts = Nine();
  Configure(d, parts);
  ASSERT_NE(d.Start(267), nullptr);
  // Blocks 8-9 of each partition and everything above the last data are left out.
  std::set<uint32_t> off;
  for (const auto& c : d.host.SectorChanges()) {
    if (c.select == 0) off.insert(c.block);
    if (c.select == 1) off.erase(c.block);
  }
  std::set<uint32_t> gaps;
  for (uint32_t j = 0; j < 9; ++j) gaps.insert({10 * j + 8, 10 * j + 9});
  for (uint32_t b = 88; b < kN; ++b) gaps.insert(b);
  EXPECT_EQ(off, gaps);
  ASSERT_TRUE(d.DeviceSet());
  d.Program();
  const char* const names[9] = {"boot1", "boot2", "ctrl", "nvdata", "k0", "k1", "root0", "root1", "IbrelFS"};
  for (uint32_t dut = 0; dut < 4; ++dut) {
    SCOPED_TRACE("DUT " + std::to_string(dut));
    const std::vector<uint8_t> page = d.Page(dut, 0, 0);
    EXPECT_EQ(std::vector<uint8_t>(page.begin(), page.begin() + 4), (std::vector<uint8_t>{0xAD, 0xF1, 0x05, 0xB0}));
    EXPECT_EQ(Le32(page, 4), 9u);
    uint32_t start = 0, size = 0;
    for (uint32_t j = 0; j < 9; ++j) {
      const size_t e = 8 + 28 * j;
      start = j == 0 ? Phys(bad[dut], parts[0].start) : start + size;
      size = Phys(bad[dut], parts[j].end) + 1 - start;
      EXPECT_EQ(Le32(page, e), start * kBlockBytes) << j;
      EXPECT_EQ(Le32(page, e + 4), 8 * kBlockBytes) << j;
      EXPECT_EQ(Le32(page, e + 8), size * kBlockBytes) << j;
      std::vector<uint8_t> name(16, 0);
      std::copy_n(names[j], std::string(names[j]).size(), name.begin());
      EXPECT_EQ(std::vector<uint8_t>(page.begin() + e + 12, page.begin() + e + 28), name) << j;
    }
    if (dut == 0) {
      EXPECT_EQ(Le32(page, 8 + 28 * 1 + 8), 10 * kBlockBytes);
    }
    if (dut == 1) {  // block 15 bad: partition 2 grows by a block, the rest start a block later
      EXPECT_EQ(Le32(page, 8 + 28 * 1 + 8), 11 * kBlockBytes);
      EXPECT_EQ(Le32(page, 8 + 28 * 2), 21 * kBlockBytes);
      EXPECT_EQ(Le32(page, 8 + 28 * 8), 81 * kBlockBytes);
    }
    EXPECT_TRUE(std::all_of(page.begin() + 8 + 28 * 9, page.begin() + 428, [](uint8_t b) { return b == 0; }));
    EXPECT_TRUE(std::all_of(page.begin() + 428, page.begin() + 2048, [](uint8_t b) { return b == 0xFF; }));
    const uint8_t* spare = page.data() + 2048;
    EXPECT_EQ(spare[0], 0xFF);
    EXPECT_EQ(spare[1], 0x85);
    EXPECT_EQ(spare[2], 0x19);
    for (uint32_t k = 0; k < 4; ++k) {
      EXPECT_EQ(std::vector<uint8_t>(spare + 3 + 16 * k, spare + 16 + 16 * k), SectorEcc(page.data() + 512 * k)) << k;
      for (uint32_t gap = 16 + 16 * k; gap < 19 + 16 * k && gap < 64; ++gap) EXPECT_EQ(spare[gap], 0xFF) << gap;
    }
  }
  const std::vector<uint8_t> zeros(512, 0);
  EXPECT_EQ(SectorEcc(zeros.data()), std::vector<uint8_t>(13, 0));
}

TEST(SkipIbrel, TablesTheHeaderCannotDescribeAreRefused) {
  std::vector<Part> split = Nine();
  split[2].end = 19 + 9;   // partition 3 ends at 28 ...
  split[3] = {30, 39, 8};  // ... and partition 4 starts at 30
  // Partition 4 starts inside partition 3: the table's own check answers,
  // not the partition core's refusal of overlaps.
  std::vector<Part> overlap = Nine();
  overlap[3] = {25, 39, 8};
  std::vector<Part> eight = Nine();
  eight.pop_back();
  struct Case {
    const char* what;
    std::vector<Part> parts;
    uint32_t code;
    const char* line;
  };
  const Case cases[] = {
      {"not contiguous", split, 40, "Partition 3 start 30 not contiguous with Parition 2 end 28\n"},
      {"overlapping", overlap, 40, "Partition 3 start 25 not contiguous with Parition 2 end 29\n"},
      {"eight partitions", eight, 553, nullptr},
      {"none", {}, 553, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SchemeDriver d(Small());
    Configure(d, c.parts);
    const sim::HostError e = testsupport::HostErrorOf([&] { d.Start(267); });
    EXPECT_EQ(e.code, c.code);
    if (c.line != nullptr) {
      EXPECT_EQ(e.text, "");
      const auto events = d.host.EventLog();
      ASSERT_GE(events.size(), 2u);
      EXPECT_EQ(events[events.size() - 2], "BBMgr_Skip_Ibrel::Initialize===> Partition table check failed!");
      EXPECT_EQ(events.back(), c.line);
      EXPECT_TRUE(d.host.SectorChanges().empty());  // refused before the program map is touched
    }
  }
}

}  // namespace
