// XSR version 2 pools on the stand-ins the engine rig does not have (512 + 16 bytes x8,
// 1,024-word x16 pages with and without the programmer's byte swap): four sockets (a
// bad RBA start, a bad last block, bad blocks in both data areas, one over the pool's
// maximum) through the contract driver, then the pool-control headers read back.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/support/SchemeDriver.h"

namespace {

using testsupport::Geometry;
using testsupport::SchemeDriver;
using Bytes = std::vector<uint8_t>;

struct Case {
  const char* what;
  uint32_t id;
  Geometry geo;
  uint32_t hwSwap;  // HWFeatureGet(8)
};

TEST(XsrDriver, VersionTwoPoolsOnSmallAndWidePages) {
  const Case cases[] = {
      {"33 512+16", 33, Geometry::Of(1024, 32, 512, 16), 0},
      {"262 512+16", 262, Geometry::Of(1024, 32, 512, 16), 0},
      {"33 x16 swapped here", 33, Geometry::Of(1024, 64, 1024, 32, 16), 0},
      {"33 x16 swapped by the programmer", 33, Geometry::Of(1024, 64, 1024, 32, 16), 1},
      {"262 x16 swapped here", 262, Geometry::Of(1024, 64, 1024, 32, 16), 0},
      {"262 x16 swapped by the programmer", 262, Geometry::Of(1024, 64, 1024, 32, 16), 1},
      {"28 x16 swapped here", 28, Geometry::Of(1024, 64, 1024, 32, 16), 0},
      {"28 x16 swapped by the programmer", 28, Geometry::Of(1024, 64, 1024, 32, 16), 1},
  };
  // UPCB#1, UPCB#2, LPCB of the three served sockets.
  const uint32_t sys[3][3] = {{1009, 1010, 1023}, {1008, 1009, 1022}, {1008, 1009, 1023}};
  const std::vector<uint32_t> bad[3] = {{1008}, {1023}, {5, 21}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SchemeDriver d(c.geo);
    for (uint32_t dut = 0; dut < 3; ++dut)
      for (uint32_t b : bad[dut]) d.FactoryBad(dut, b);
    for (uint32_t b = 990; b < 1004; ++b) d.FactoryBad(3, b);  // 14, one over the maximum
    const std::pair<const char*, uint32_t> settings[] = {
        {"UBA area: Start block", 0},
        {"Unlocked area: Start block", 12},
        {"RBA area: Start block", 1008},
        {"RBA area: Number of blocks", 16},
        {"OS: Start block", 0},
        {"OS: Number of blocks", 0},
        {"LPCB location in image file", 0},
        {"Partition 1 ID", 0x10},
        {"Partition 1 Attribute", 1},
        {"Partition 1 Start", 0},
        {"Partition 1 Length", 12},
        {"Partition Table Format start size", 0},
    };
    for (const auto& s : settings) d.host.SettingSet(s.first, s.second);
    d.host.HWFeatureSet(8, c.hwSwap);
    // The program map: the first 24 data blocks, and the pool-control blocks the
    // scheme selects itself.
    for (uint32_t b = 0; b < 1024; ++b) d.host.SectorSelectSet(SECTOR_MAP_PROG, b, b < 24 ? 1 : 0);
    d.host.SectorMapCommit();
    d.host.MisComparePolicySet(sim::SimHost::MisComparePolicy::kContinue);
    // The image's blocks past the data blocks stay erased (refused otherwise), but
    // for the LPCB's, whose pages 33 and 28 take from the image.
    d.ImageFill([&](uint32_t blk, uint8_t* block) {
      if (blk >= 1008 && (blk != 1010 || c.id == 262)) return;
      for (uint64_t k = 0; k < c.geo.BlockBytes(); ++k) block[k] = static_cast<uint8_t>(blk * 7 + k / 3);
    });
    ASSERT_NE(d.Start(c.id), nullptr);
    ASSERT_TRUE(d.DeviceSet());
    d.Erase();
    d.Program();
    EXPECT_TRUE(d.Verify().empty());
    const bool unswap = c.geo.width == 16 && c.hwSwap == 0;
    const auto page = [&](uint32_t dut, uint32_t blk) {
      Bytes p = d.Page(dut, blk, 0);
      if (unswap)
        for (size_t k = 0; k + 1 < p.size(); k += 2) std::swap(p[k], p[k + 1]);
      return p;
    };
    for (uint32_t dut = 0; dut < 3; ++dut) {
      SCOPED_TRACE("DUT " + std::to_string(dut));
      const Bytes up = page(dut, sys[dut][0]);
      const Bytes lo = page(dut, sys[dut][2]);
      EXPECT_EQ(std::string(up.begin(), up.begin() + 8), "ULOCKPCH");
      EXPECT_EQ(up[10] | up[11] << 8, static_cast<int>(sys[dut][1]));
      EXPECT_EQ(std::string(lo.begin(), lo.begin() + 8), "LOCKPCHD");
      EXPECT_EQ(lo[10] | lo[11] << 8, static_cast<int>(sys[dut][2]));
      // Data block 21 of DUT 2 (unlocked area) on the lowest free pool block, 5 (locked)
      // on the highest.
      if (dut == 2) {
        const Bytes b21 = d.ImageBlock(21), b5 = d.ImageBlock(5);
        EXPECT_EQ(d.Page(2, 1010, 0), Bytes(b21.begin(), b21.begin() + c.geo.PageBytes()));
        EXPECT_EQ(d.Page(2, 1022, 0), Bytes(b5.begin(), b5.begin() + c.geo.PageBytes()));
      }
    }
    // The socket over the maximum is left alone.
    for (uint32_t b : {0u, 1008u, 1023u}) EXPECT_EQ(d.ProgramCount(3, b, 0), 0u) << b;
  }
}

}  // namespace
