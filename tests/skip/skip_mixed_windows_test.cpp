// The typed-partition boot scheme's RSC and DSP windows on the contract
// driver: a bad block inside a window pushes its last blocks up past the
// window; the blocks they land on are left to them on that socket, and a
// socket whose window would land on another window, or on a block holding
// image data of its own, fails alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/SchemeDriver.h"

namespace {

using testsupport::Geometry;
using testsupport::SchemeDriver;

constexpr uint32_t kBlocks = 512, kPages = 4, kMain = 2048, kPageBytes = 2112;

struct Row {
  uint32_t attribute, startBlk, startPage, sizeByte;
};

void Table(SchemeDriver& d, const std::vector<Row>& rows) {
  for (uint32_t n = 1; n <= 256; ++n) {
    const std::string p = "QJ2047 Partition " + std::to_string(n) + " ";
    if (n <= rows.size()) {
      const Row& r = rows[n - 1];
      d.host.SettingSet(p + "Attribute", r.attribute);
      d.host.SettingSet(p + "StartBlk", r.startBlk);
      d.host.SettingSet(p + "StartPage", r.startPage);
      d.host.SettingSet(p + "SizeByte", r.sizeByte);
    } else {
      d.host.SettingSet(p + "Attribute", n == rows.size() + 1 ? 0xFFFFFFFFu : 0u);
    }
  }
  d.host.SettingSet("bootHeaderVersion", 1);
  d.host.SettingSet("StartBootAddr", 0x1000);
  d.host.SettingSet("ARMDSP Checksum 0 ", 0xC0FFEE);
  d.host.SettingSet("MON: Number of Reserved blocks", 16);
}

// The reserved pool (the top 16 blocks) and the blocks `erased` keep no
// image data.
void Fill(SchemeDriver& d, const std::vector<uint32_t>& erased = {}) {
  d.ImageFill([erased](uint32_t blk, uint8_t* b) {
    if (blk >= kBlocks - 16 || std::find(erased.begin(), erased.end(), blk) != erased.end()) return;
    for (uint32_t k = 0; k < kPages * kPageBytes; ++k) b[k] = static_cast<uint8_t>(k * 13 + blk * 7 + 3);
  });
}

// RSC window 200 .. 224 (data 200 .. 205), DSP window 300 .. 379 (data
// 300 .. 305 and its second image 310 .. 312).
void SlidingTable(SchemeDriver& d) {
  Table(d, {{0x20000000, 1, 64, kMain},
            {0x30000000, 100, 0, 0},
            {0x40000000, 200, 200 * kPages, 5 * kPages * kMain},
            {0x70000000, 7, 8, 9},
            {0xA0000000, 300, 300 * kPages, 5 * kPages * kMain},
            {0xB0000000, 310, 310 * kPages, 2 * kPages * kMain}});
}

// Page 2 of physical `phys` on `dut` holds page 2 of logical `log`.
bool Holds(SchemeDriver& d, uint32_t dut, uint32_t phys, uint32_t log) {
  const std::vector<uint8_t> page = d.Page(dut, phys, 2);
  const std::vector<uint8_t> image = d.ImageBlock(log);
  return std::equal(page.begin(), page.end(), image.begin() + 2 * kPageBytes);
}

const Row kBoot{0x20000000, 1, 64, kMain}, kRaw{0x30000000, 100, 0, 0};
const uint32_t kBlockMain = kPages * kMain;

TEST(MixedWindows, ABadBlockInAWindowLeavesTheBlocksItsTailTakesToIt) {
  SchemeDriver d(Geometry::Of(kBlocks, kPages, kMain, 64));
  SlidingTable(d);
  d.FactoryBad(0, 210);
  d.FactoryBad(1, 350);
  // The blocks the tails land on hold no data of their own.
  Fill(d, {225, 380});
  ASSERT_NE(d.Start(287), nullptr);
  ASSERT_TRUE(d.DeviceSet());
  d.Program();  // the driver fails the test on a block programmed for two logical blocks
  EXPECT_TRUE(d.Verify().empty());
  EXPECT_TRUE(d.host.MisCompares().empty());
  struct Want {
    uint32_t dut, phys, log;
  };
  const Want wants[] = {
      {0, 209, 209}, {0, 211, 210}, {0, 225, 224}, {0, 226, 226},  // logical 225 left out on DUT 0
      {1, 349, 349}, {1, 351, 350}, {1, 380, 379}, {1, 381, 381},  // logical 380 left out on DUT 1
      {2, 225, 225}, {2, 380, 380}, {3, 225, 225}, {3, 224, 224},
  };
  for (const Want& w : wants) EXPECT_TRUE(Holds(d, w.dut, w.phys, w.log)) << w.dut << ": " << w.phys;
}

// Where the block a tail lands on holds image data of its own, leaving it
// out would lose that data: the socket fails alone and gets no page.
TEST(MixedWindows, ATailLandingOnImageDataFailsItsSocketAlone) {
  SchemeDriver d(Geometry::Of(kBlocks, kPages, kMain, 64));
  SlidingTable(d);
  d.FactoryBad(0, 210);
  d.FactoryBad(1, 350);
  d.FactoryBad(2, 101);  // the RAW window slides onto 103 and 104, erased in the image
  Fill(d, {103, 104});
  ASSERT_NE(d.Start(287), nullptr);
  ASSERT_TRUE(d.DeviceSet());
  const auto reports = d.host.MisCompares();
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(reports[0].mask | reports[1].mask, 3u);
  const auto events = d.host.EventLog();
  for (const char* line : {"Bad blocks push a partition window onto block 225 on SKT4",
                           "Bad blocks push a partition window onto block 380 on SKT3"})
    EXPECT_NE(std::find(events.begin(), events.end(), line), events.end()) << line;
  d.Program();
  EXPECT_TRUE(d.Verify().empty());
  for (uint32_t dut : {0u, 1u})
    for (uint32_t b = 0; b < kBlocks; ++b) ASSERT_EQ(d.ProgramCount(dut, b, 2), 0u) << dut << ": " << b;
  EXPECT_TRUE(Holds(d, 2, 225, 225));
  EXPECT_TRUE(Holds(d, 2, 105, 105));
  EXPECT_TRUE(Holds(d, 3, 380, 380));
}

TEST(MixedWindows, AWindowPushedOntoTheNextWindowFailsItsSocketAlone) {
  SchemeDriver d(Geometry::Of(kBlocks, kPages, kMain, 64));
  // The DSP window starts right after the RSC window.
  Table(d, {kBoot, kRaw, {0x40000000, 200, 200 * kPages, 5 * kBlockMain}, {0xA0000000, 225, 0, 5 * kBlockMain}});
  d.FactoryBad(2, 210);
  Fill(d);
  ASSERT_NE(d.Start(287), nullptr);
  ASSERT_TRUE(d.DeviceSet());
  const auto reports = d.host.MisCompares();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].mask, 1u << 2);
  const auto events = d.host.EventLog();
  EXPECT_NE(std::find(events.begin(), events.end(), "Bad blocks push a partition window onto block 225 on SKT2"),
            events.end());
  d.Program();
  EXPECT_TRUE(d.Verify().empty());
  for (uint32_t b = 0; b < kBlocks; ++b) ASSERT_EQ(d.ProgramCount(2, b, 2), 0u) << b;
  for (uint32_t dut : {0u, 1u, 3u}) {
    EXPECT_TRUE(Holds(d, dut, 224, 224));
    EXPECT_TRUE(Holds(d, dut, 225, 225));
  }
}

}  // namespace
