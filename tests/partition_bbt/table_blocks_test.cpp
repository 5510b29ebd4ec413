// The table blocks of the top-block table schemes on the contract driver: a
// data block that lands on a socket's table block (N-1 or N-2) would be
// programmed twice, so that socket fails with its partition's overflow line
// and the others are served.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/partition_bbt/BbtRig.h"
#include "tests/support/SchemeDriver.h"

namespace {

using testsupport::Geometry;
using testsupport::SchemeDriver;
using namespace bbtrig;

constexpr uint32_t kN = 4096;

TEST(TableBlocks, ADataBlockOnATableBlockFailsItsSocket) {
  struct Case {
    uint32_t id, partitions, work, markOffset;
    std::vector<Part> parts;
    uint32_t address;
    const char* line;
  };
  // The last partition's data reaches N-2: one bad block pushes it onto N-1.
  const Case cases[] = {
      {319, 16, 0x110000, 0, {{0, kN - 1, kN - 1}}, 0, "Not enough blocks in partition 0 on DUT3 \n"},
      {335, 256, 0x8400, 48, {{0, kN - 1, kN - 1}}, 0x55AA, "Not enough blocks in partition 0 on DUT3 \n"},
      {323, 16, 0x200000, 0, {{0, kN - 1, kN - 1}}, 0, "Not enough blocks in partition 0 on DUT3 \n"},
      {75,
       16,
       0x8400,
       0,
       {{0, 19, 10}, {20, 59, 30}, {60, kN - 1, kN - 61}},
       0,
       "Not enough blocks in partition 2 on SKT 3 \n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    Geometry g = Geometry::Of(kN, 4, 2048, 64);
    g.badMax = 40;
    g.markOffset = c.markOffset;
    SchemeDriver d(g);
    d.FactoryBad(1, 100);
    d.host.MisComparePolicySet(sim::SimHost::MisComparePolicy::kContinue);
    Configure(d, c.parts, c.partitions, c.work);
    d.host.SettingSet("Spare area size in data file", 12);
    ASSERT_NE(d.Start(c.id), nullptr);
    d.DeviceSet();
    const auto reports = d.host.MisCompares();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].mask, 1u << 1);
    EXPECT_EQ(reports[0].address, c.address);
    const auto events = d.host.EventLog();
    EXPECT_NE(std::find(events.begin(), events.end(), c.line), events.end());
    d.Program();
    // The driver still programs the failed socket; the others are clean.
    for (const auto& v : d.TakeViolations()) {
      if (v.find("DUT 1") == std::string::npos) ADD_FAILURE() << v;
    }
  }
}

}  // namespace
