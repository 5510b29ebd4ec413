// Scheme 336 on the geometry it serves (1,024 blocks of 2,048 + 128 bytes, at most 20 bad
// blocks) through the contract driver: four sockets (a bad program block whose first
// replacement is bad, seven bad boot blocks and a bad table block, a clean socket, eight
// bad boot blocks), then the table pages read back with a reader written from the
// format and the parities from the division oracle; its refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/codec/gf2_oracle.h"
#include "tests/support/SchemeDriver.h"
#include "tests/support/host_error.h"

namespace {

using testsupport::Geometry;
using testsupport::SchemeDriver;
using Bytes = std::vector<uint8_t>;

Geometry Part336() {
  Geometry g = Geometry::Of(1024, 64, 2048, 128);
  g.badMax = 20;
  return g;
}

uint32_t Le32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0] | p[1] << 8 | p[2] << 16) | static_cast<uint32_t>(p[3]) << 24;
}
uint32_t Addr(uint32_t block) { return 0xA4000000u + block * 0x20000u; }

Bytes Parity(const uint8_t* data) {
  static const std::vector<int> g = gf2::FromMask("1CBBA8CE653229AF0ACEB33C271276FDD32E44132399B847E7C31D337");
  return gf2::Pack(gf2::Remainder(gf2::MsbFirst(Bytes(data, data + 1024)), g));
}

struct Table {
  uint32_t count;
  std::vector<std::pair<uint32_t, uint32_t>> entries;  // block numbers
  std::vector<uint32_t> badBoot;
};
// Decodes a table page, checking the fixed bytes and both parities.
Table Decode(const Bytes& p) {
  Table t{};
  EXPECT_EQ(Bytes(p.begin(), p.begin() + 4), (Bytes{0x96, 0x96, 0x00, 0x00}));
  const auto allFF = [&](size_t from, size_t to) {
    return std::all_of(p.begin() + static_cast<long>(from), p.begin() + static_cast<long>(to),
                       [](uint8_t b) { return b == 0xFF; });
  };
  EXPECT_TRUE(allFF(4, 16));
  EXPECT_TRUE(allFF(316, 1024));
  EXPECT_TRUE(allFF(1052, 2084));
  EXPECT_TRUE(allFF(2112, 2176));
  EXPECT_EQ(Bytes(p.begin() + 20, p.begin() + 28), Bytes(8, 0));
  EXPECT_EQ(Bytes(p.begin() + 1024, p.begin() + 1052), Parity(p.data()));
  EXPECT_EQ(Bytes(p.begin() + 2084, p.begin() + 2112), Parity(p.data() + 1052));
  t.count = Le32(p.data() + 16);
  for (uint32_t k = 1; k <= 20; ++k) {
    const uint32_t a = Le32(p.data() + 20 + 8 * k), r = Le32(p.data() + 24 + 8 * k);
    if (a == 0 && r == 0) continue;
    t.entries.push_back({(a - 0xA4000000u) / 0x20000u, (r - 0xA4000000u) / 0x20000u});
    EXPECT_EQ(Addr(t.entries.back().first), a);
  }
  for (uint32_t b = 0; b < 32; ++b) {
    const Bytes flag(p.begin() + 188 + 4 * b, p.begin() + 192 + 4 * b);
    if (flag == Bytes{0xAD, 0xDB, 0xBA, 0x00}) {
      t.badBoot.push_back(b);
    } else {
      EXPECT_EQ(flag, Bytes(4, 0)) << b;
    }
  }
  return t;
}

TEST(ThreeRegion, ChainsBootFlagsAndTablePagesOnFourSockets) {
  SchemeDriver d(Part336());
  d.FactoryBad(0, 100);
  d.FactoryBad(0, 1023);
  for (uint32_t b = 3; b < 10; ++b) d.FactoryBad(1, b);  // seven in a row pass
  d.FactoryBad(1, 1002);
  d.FactoryBad(1, 500);
  for (uint32_t b = 10; b < 18; ++b) d.FactoryBad(3, b);  // eight fail the socket
  d.host.MisComparePolicySet(sim::SimHost::MisComparePolicy::kContinue);
  // A few blocks of each region (the scheme selects the table blocks).
  for (uint32_t b = 0; b < 1024; ++b)
    d.host.SectorSelectSet(SECTOR_MAP_PROG, b, b < 40 || (b >= 95 && b < 105) || (b >= 970 && b < 1002));
  d.host.SectorMapCommit();
  d.ImageFill([&](uint32_t blk, uint8_t* block) {
    for (uint64_t k = 0; k < d.geo.BlockBytes(); ++k) block[k] = static_cast<uint8_t>(blk * 13 + k / 5);
  });
  BadBlockMgr* s = d.Start(336);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->BBMDisturbBlankCheck(), 1);
  EXPECT_EQ(s->NumBlocksProgGet(), 1004u);
  ASSERT_TRUE(d.DeviceSet());
  const auto reports = d.host.MisCompares();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].mask, 0x8);
  const std::vector<std::string> ev = d.host.EventLog();
  EXPECT_NE(std::find(ev.begin(), ev.end(), "BOOT region haven't got 1 or more normal block in each 8 blocks on Skt1"),
            ev.end());
  d.Erase();
  d.Program();
  EXPECT_TRUE(d.Verify().empty());

  const uint32_t tables[3][2] = {{1002, 1003}, {1003, 1004}, {1002, 1003}};
  const Table want[3] = {
      {2, {{100, 1023}, {1023, 1022}}, {}},
      {1, {{500, 1023}}, {3, 4, 5, 6, 7, 8, 9}},
      {0, {}, {}},
  };
  for (uint32_t dut = 0; dut < 3; ++dut) {
    SCOPED_TRACE("DUT " + std::to_string(dut));
    for (uint32_t t : tables[dut]) {
      for (uint32_t page : {0u, 1u}) {
        const Table got = Decode(d.Page(dut, t, page));
        EXPECT_EQ(got.count, want[dut].count);
        EXPECT_EQ(got.entries, want[dut].entries);
        EXPECT_EQ(got.badBoot, want[dut].badBoot);
      }
      for (uint32_t page = 2; page < 64; ++page) EXPECT_EQ(d.ProgramCount(dut, t, page), 0u) << page;
    }
    // The rest region (975 .. 1,001) is not programmed; boot and program blocks are.
    for (uint32_t b : {975u, 1001u}) EXPECT_EQ(d.ProgramCount(dut, b, 0), 0u) << b;
    const Bytes img0 = d.ImageBlock(0), img974 = d.ImageBlock(974);
    EXPECT_EQ(d.Page(dut, 0, 0), Bytes(img0.begin(), img0.begin() + 2176));
    EXPECT_EQ(d.Page(dut, 974, 0), Bytes(img974.begin(), img974.begin() + 2176));
  }
  // DUT 0's block 100 on 1,022; DUT 1's bad boot blocks stay unprogrammed.
  const Bytes img100 = d.ImageBlock(100);
  EXPECT_EQ(d.Page(0, 1022, 0), Bytes(img100.begin(), img100.begin() + 2176));
  for (uint32_t b = 3; b < 10; ++b) EXPECT_EQ(d.ProgramCount(1, b, 0), 0u);
  // The failed socket is left alone.
  for (uint32_t b : {0u, 100u, 1002u}) EXPECT_EQ(d.ProgramCount(3, b, 0), 0u);
}

TEST(ThreeRegion, MoreThanTheMaximumIsClippedAndReported) {
  SchemeDriver d(Part336());
  for (uint32_t b = 40; b < 62; ++b) d.FactoryBad(2, b);
  d.host.MisComparePolicySet(sim::SimHost::MisComparePolicy::kContinue);
  ASSERT_NE(d.Start(336), nullptr);
  ASSERT_TRUE(d.DeviceSet());
  EXPECT_EQ(d.Scheme()->m_bad_blk_cnt[2], 20u);
  const std::vector<std::string> ev = d.host.EventLog();
  EXPECT_NE(std::find(ev.begin(), ev.end(), "Too many bad blocks on Skt2, need:22 blocks"), ev.end());
  ASSERT_EQ(d.host.MisCompares().size(), 1u);
  EXPECT_EQ(d.host.MisCompares()[0].mask, 0x4);
}

TEST(ThreeRegion, Refusals) {
  struct Case {
    const char* what;
    Geometry geo;
    uint32_t progBlocks;  // 0: the default
    uint32_t imgBlocks;
    const char* text;
  };
  Geometry max40 = Part336();
  max40.badMax = 40;
  const Case cases[] = {
      {"this part", Geometry(), 0, 0, "Current only support 2048+128 8bit."},
      {"2,048 blocks", Geometry::Of(2048, 64, 2048, 128), 0, 0, "Current only support 2048+128 8bit."},
      {"maximum 40", max40, 0, 0, "Current only support 2048+128 8bit."},
      {"16-bit bus", Geometry::Of(1024, 64, 2048, 128, 16), 0, 0, "Current only support 2048+128 8bit."},
      {"program region into the tables", Part336(), 971, 0, "The Program Region reaches the table blocks."},
      {"image short of the tables", Part336(), 0, 1003, "Image blks do not reach the table blocks"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Geometry g = c.geo;
    g.imgBlocks = c.imgBlocks;
    if (c.geo.blocks == 1024 && c.geo.badMax == 80) g.badMax = 20;
    SchemeDriver d(g);
    if (c.progBlocks != 0) d.host.SettingSet("The Number Of Block in Program Region", c.progBlocks);
    const sim::HostError e = testsupport::HostErrorOf([&] { d.Start(336); });
    EXPECT_EQ(e.code, 553u);
    EXPECT_EQ(e.text, c.text);
  }
  // 970 blocks end the program region at 1,001 and are accepted.
  SchemeDriver d(Part336());
  d.host.SettingSet("The Number Of Block in Program Region", 970);
  EXPECT_NE(d.Start(336), nullptr);
}

}  // namespace
