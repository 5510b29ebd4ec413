// Scheme 275's ready job through the whole engine on four sockets, each
// part's table pages decoded from its array by the layout's reader, so the
// contract driver's picture of the scheme is checked against the engine's.
#include <gtest/gtest.h>

#include <string>

#include "tests/remap/rba_reader.h"
#include "tools/nandjob/Runner.h"

namespace {

using rbatest::kMain;
using rbatest::Pairs;

TEST(RbaEngine, EachSocketsTablesAndReplacementsInItsPart) {
  nandjob::JobRun run(nandjob::Prepare(std::string(NANDALG_SOURCE_DIR) + "/examples/schemes/275.json"));
  ASSERT_TRUE(run.Run().AllPassed());
  const struct {
    unsigned socket;
    uint32_t copy1, count, next;
    Pairs pairs;
  } want[] = {
      {1, 1976, 1, 4094, {{5, 4095}}},
      {2, 1976, 2, 4093, {{9, 4094}}},  // 4095 passed over and counted
      {3, 1976, 0, 4095, {}},
      {4, 1977, 1, 4093, {{3, 4095}, {1976, 4094}}},  // a window block: replaced, not counted
  };
  for (const auto& w : want) {
    SCOPED_TRACE(w.socket);
    sim::SimNand& part = run.Rig().Nand(4 - w.socket);
    for (uint32_t block : {w.copy1, 1983u}) {
      const std::vector<uint8_t> page = part.RawPage(block, 0);
      const rbatest::Table t = rbatest::ReadTable(page);
      EXPECT_EQ(t.signature, 0x8192A5A7u);
      EXPECT_EQ(t.count, w.count);
      EXPECT_EQ(t.next, w.next);
      EXPECT_EQ(t.pairs, w.pairs);
      EXPECT_TRUE(t.zeroAfter);
      EXPECT_EQ(rbatest::SpareFault(page), "");
      EXPECT_EQ(rbatest::SpareFault(part.RawPage(block, 1)), "");
    }
    // Each replaced block holds its logical block's image.
    for (const auto& pr : w.pairs) {
      if (pr.first >= 16) continue;
      EXPECT_EQ(part.RawPage(pr.second, 7), run.Image().Page(pr.first, 7)) << pr.first;
    }
  }
}

}  // namespace
