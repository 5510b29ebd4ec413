// Scheme 269 on the contract driver: the BCH-12 parity of every non-blank
// region page recomputed (checked with the format's own bit-serial encoder),
// everything else programmed as the image gives it.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tests/codec/plq_bch_oracle.h"
#include "tests/support/SchemeDriver.h"
#include "tests/support/host_error.h"

namespace {

using testsupport::Geometry;
using testsupport::SchemeDriver;

constexpr uint32_t kMain = 2048, kPageBytes = 2112, kPages = 64;
constexpr uint32_t kBlockMain = kMain * kPages;  // the regions' address space: main bytes only

// The image page as the scheme must hand it over inside a region.
std::vector<uint8_t> Refreshed(std::vector<uint8_t> page) {
  for (uint32_t s = 0; s < 2; ++s) {
    const auto sector = page.begin() + s * 1056;
    const std::vector<uint8_t> data(sector, sector + 1024);
    const std::vector<uint8_t> spare = plqbch::SerialEncode(data, std::vector<uint8_t>(32, 0xFF));
    std::copy(spare.begin(), spare.end(), sector + 1024);
  }
  return page;
}

void Regions(SchemeDriver& d, const std::vector<std::pair<uint32_t, uint32_t>>& regions) {
  for (uint32_t i = 0; i < 8; ++i) {
    const auto r = i < regions.size() ? regions[i] : std::make_pair(0xFFFFFFFFu, 0u);
    d.host.SettingSet("PLQ Partition " + std::to_string(i + 1) + " Start", r.first);
    d.host.SettingSet("PLQ Partition " + std::to_string(i + 1) + " Size", r.second);
  }
}

TEST(SkipPlq, RefreshesTheParityOfRegionPagesAndLeavesTheRestAsTheImageHasIt) {
  Geometry g = Geometry::Of(4096, kPages, kMain, 64);
  g.imgBlocks = 8;
  SchemeDriver d(g);
  Regions(d, {{2 * kBlockMain + 5 * kMain + 100, 0},  // one page: block 2 page 5
              {3 * kBlockMain + 63 * kMain, kMain},   // a whole page's size: 3/63 and 4/0
              {0xFFFFFFFFu, 4},                       // off
              {5 * kBlockMain, kMain + 1},            // larger than a page: off
              {6 * kBlockMain + 1 * kMain, 0}});      // a blank page
  d.FactoryBad(0, 1);
  d.FactoryBad(2, 3);
  d.ImageFill([&](uint32_t blk, uint8_t* b) {
    std::mt19937 rng(blk);  // the driver may make a block more than once
    for (uint64_t k = 0; k < g.BlockBytes(); ++k) b[k] = static_cast<uint8_t>(rng());
    for (uint32_t p = 0; p < kPages; ++p) b[uint64_t{p} * kPageBytes + kMain] = 0xFF;
    if (blk == 6) std::fill_n(b + kPageBytes, kPageBytes, 0xFF);
  });
  ASSERT_NE(d.Start(269), nullptr);
  ASSERT_TRUE(d.DeviceSet());
  d.Program();
  const std::set<std::pair<uint32_t, uint32_t>> inside = {{2, 5}, {3, 63}, {4, 0}};
  for (uint32_t dut = 0; dut < 4; ++dut) {
    uint32_t phys = 0;
    for (uint32_t log = 0; log < g.imgBlocks; ++log, ++phys) {
      while (d.BadMask(phys) & (1u << dut)) ++phys;
      const std::vector<uint8_t> block = d.ImageBlock(log);
      for (uint32_t p = 0; p < kPages; ++p) {
        std::vector<uint8_t> want(block.begin() + p * kPageBytes, block.begin() + (p + 1) * kPageBytes);
        if (inside.count({log, p})) want = Refreshed(want);
        ASSERT_EQ(d.Page(dut, phys, p), want) << "DUT " << dut << " logical " << log << " page " << p;
      }
    }
  }
  // The blank region page (logical 6, on block 7 of DUT 0) gets no parity.
  EXPECT_EQ(d.Page(0, 7, 1), std::vector<uint8_t>(kPageBytes, 0xFF));
  EXPECT_TRUE(d.Verify().empty());
}

TEST(SkipPlq, EveryRegionKeyIsRequired) {
  for (const char* missing : {"PLQ Partition 1 Start", "PLQ Partition 8 Size"}) {
    SchemeDriver d;
    Regions(d, {});
    d.host.SettingErase(missing);
    const sim::HostError e = testsupport::HostErrorOf([&] { d.Start(269); });
    EXPECT_EQ(e.code, 553u);
    EXPECT_EQ(e.text, std::string("Missing parameter: ") + missing);
    EXPECT_EQ(e.file, "..\\BBMgr_Skip_PLQ");
  }
}

}  // namespace
