// The table blocks of the top-block table schemes on the contract driver: a
// data block that lands on a socket's table block (N-1 or N-2) would be
// programmed twice, so that socket fails with a line saying so (one line,
// whatever else the socket lacks) and the others are served.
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
      {319,
       16,
       0x110000,
       0,
       {{0, kN - 1, kN - 1}},
       0,
       "Partition 0 on SKT 3: a data block would land on table block 4094 \n"},
      {335,
       256,
       0x8400,
       48,
       {{0, kN - 1, kN - 1}},
       0x55AA,
       "Partition 0 on SKT 3: a data block would land on table block 4094 \n"},
      {323,
       16,
       0x200000,
       0,
       {{0, kN - 1, kN - 1}},
       0,
       "Partition 0 on SKT 3: a data block would land on table block 4094 \n"},
      {75,
       16,
       0x8400,
       0,
       {{0, 19, 10}, {20, 59, 30}, {60, kN - 1, kN - 61}},
       0,
       "Partition 2 on SKT 3: a data block would land on table block 4094 \n"},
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
    EXPECT_EQ(std::count_if(events.begin(), events.end(),
                            [](const std::string& e) {
                              return e.find("SKT 3") != std::string::npos || e.find("DUT3") != std::string::npos;
                            }),
              1);
    EXPECT_NE(std::find(events.begin(), events.end(), c.line), events.end());
    d.Program();
    // The driver still programs the failed socket; the others are clean.
    for (const auto& v : d.TakeViolations()) {
      if (v.find("DUT 1") == std::string::npos) ADD_FAILURE() << v;
    }
  }
}

// A socket whose last partition is over its reserve and whose data also
// runs onto its table blocks: one line and one report for it.
TEST(TableBlocks, AnOverflowingSocketGetsOneLine) {
  for (const uint32_t id : {308u, 309u}) {
    SCOPED_TRACE(id);
    Geometry g = Geometry::Of(kN, 4, 2048, 64);
    g.badMax = 40;
    g.markOffset = id == 309 ? 48 : 0;
    SchemeDriver d(g);
    for (uint32_t b : {4010u, 4011u, 4094u, 4095u}) d.FactoryBad(1, b);
    d.host.MisComparePolicySet(sim::SimHost::MisComparePolicy::kContinue);
    Configure(d, {{0, 199, 100}, {4000, kN - 1, 93}});
    ASSERT_NE(d.Start(id), nullptr);
    d.DeviceSet();
    const auto reports = d.host.MisCompares();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].mask, 1u << 1);
    std::vector<std::string> lines;
    for (const std::string& e : d.host.EventLog())
      if (e.find("SKT 3") != std::string::npos || e.find("DUT3") != std::string::npos) lines.push_back(e);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind("Not enough blocks in partition 1 on ", 0), 0u) << lines[0];
  }
}

}  // namespace
