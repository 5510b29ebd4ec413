// Skip schemes with a socket they cannot serve: the zoned schemes' last
// zone, 242's block more than N - max, 209's selected last block with a
// full-part image, and a bad-block list longer than the page or map that
// holds it (39, 166, 247). The socket fails alone at set-up and gets nothing;
// the others are programmed in full.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/SchemeDriver.h"

namespace {

using testsupport::Geometry;
using testsupport::SchemeDriver;

constexpr uint32_t kNone = 0xFFFFFFFFu;

bool Listed(const std::vector<uint32_t>& bad, uint32_t b) {
  for (uint32_t x : bad)
    if (x == b) return true;
  return false;
}

// The `k`-th good block counted from `first`, or kNone past `end`.
uint32_t Good(const std::vector<uint32_t>& bad, uint32_t first, uint32_t end, uint32_t k) {
  for (uint32_t b = first; b < end; ++b)
    if (!Listed(bad, b) && k-- == 0) return b;
  return kNone;
}

std::vector<uint32_t> Blocks(uint32_t first, uint32_t n) {
  std::vector<uint32_t> v;
  for (uint32_t k = 0; k < n; ++k) v.push_back(first + k);
  return v;
}

struct Case {
  const char* what;
  uint32_t id;
  Geometry geo;
  std::vector<std::vector<uint32_t>> bad;  // per DUT; DUT 0 cannot be served
  uint32_t blocks;                         // logical blocks the scheme programs
  // Where logical `log` lies on a socket with `bad`: the rule as each
  // scheme's layout describes it.
  uint32_t (*place)(const std::vector<uint32_t>& bad, uint32_t n, uint32_t log);
  std::vector<uint32_t> selected;  // empty: every block below `blocks`
  uint32_t firstChecked = 0;       // logical blocks below carry the scheme's own pages
};

Geometry Small(uint32_t blocks, uint32_t badMax = 80) {
  Geometry g = Geometry::Of(blocks, 2, 512, 16);
  g.badMax = badMax;
  return g;
}

Geometry Large(uint32_t blocks, uint32_t pages, uint32_t badMax) {
  Geometry g = Geometry::Of(blocks, pages, 2048, 64);
  g.badMax = badMax;
  return g;
}

uint32_t Plain(const std::vector<uint32_t>& bad, uint32_t n, uint32_t log) { return Good(bad, 0, n, log); }
// 1,024-block zones; zone 0 holds logical 0 .. 1,000, zone z >= 1 holds
// 1,000z + 1 .. 1,000z + 1,000.
uint32_t Zoned21(const std::vector<uint32_t>& bad, uint32_t, uint32_t log) {
  const uint32_t z = log == 0 ? 0 : (log - 1) / 1000;
  const uint32_t at = z == 0 ? log : log - 1 - 1000 * z;
  return Good(bad, 1024 * z, 1024 * (z + 1), at);
}
// Zone z holds 1,000z .. 1,000z + 999.
uint32_t Zoned54(const std::vector<uint32_t>& bad, uint32_t, uint32_t log) {
  const uint32_t z = log / 1000;
  return Good(bad, 1024 * z, 1024 * (z + 1), log - 1000 * z);
}

TEST(SkipAlone, TheSocketThatCannotHoldItsBlocksFailsAloneAtSetUp) {
  const Case cases[] = {
      // The last zone with more bad blocks than the walk can pass over.
      {"21: 30 bad blocks in the last zone",
       21,
       Small(2048),
       {Blocks(1100, 30), {1030, 2047}, {}, Blocks(1200, 22)},
       2001,
       Zoned21,
       {}},
      {"54: 30 bad blocks in the last zone",
       54,
       Small(2048),
       {Blocks(1100, 30), {1030, 2047}, {}, Blocks(1200, 24)},
       2000,
       Zoned54,
       {}},
      // Exactly the most bad blocks allowed: one block short of N - max + 1.
      {"242: the most bad blocks allowed",
       242,
       Small(256, 8),
       {Blocks(40, 8), Blocks(100, 7), {}, {255}},
       249,
       Plain,
       {}},
      // Block N - 1 keeps the host's selection: a socket with one bad block
      // anywhere would walk it past the device.
      {"209: one bad block with a full-part image", 209, Small(256), {{77}, {}, {}, {}}, 256, Plain, {0, 255}},
      // Lists judged on the sockets, not on a generous "BB: max allowed".
      {"39: 510 bad blocks for a page of 509",
       39,
       Large(1024, 16, 600),
       {Blocks(500, 510), Blocks(500, 509), {}, {9}},
       424,
       Plain,
       {},
       1},
      {"166: 1,020 bad blocks for a page of 1,019",
       166,
       Large(2048, 2, 1100),
       {Blocks(1000, 1020), Blocks(1000, 1019), {}, {9}},
       948,
       Plain,
       {},
       1},
      {"247: 505 bad blocks for a map with room for 504",
       247,
       Large(1024, 4, 520),
       {Blocks(500, 505), Blocks(500, 504), {}, {9}},
       504,
       Plain,
       {},
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SchemeDriver d(c.geo);
    for (uint32_t dut = 0; dut < 4; ++dut)
      for (uint32_t b : c.bad[dut]) d.FactoryBad(dut, b);
    const uint32_t pageBytes = c.geo.PageBytes();
    d.ImageFill([&](uint32_t blk, uint8_t* b) {
      for (uint64_t k = 0; k < c.geo.BlockBytes(); ++k) b[k] = static_cast<uint8_t>(blk * 31 + k * 7 + 1);
    });
    BadBlockMgr* s = d.Start(c.id);
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(d.DeviceSet());
    ASSERT_EQ(s->NumBlocksProgGet(), c.blocks);
    const auto reports = d.host.MisCompares();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].op, uint32_t{AlgorithmTypes::READ});
    EXPECT_EQ(reports[0].mask, 0x1);
    EXPECT_EQ(d.Active(), 0xE);
    // No host error: a socket off is not walked past the end.
    try {
      d.Program();
    } catch (const sim::HostError& e) {
      ADD_FAILURE() << "host error " << e.code << " in program";
      continue;
    }
    EXPECT_TRUE(d.Verify().empty());
    EXPECT_TRUE(d.host.Errors().empty());
    for (uint32_t b = 0; b < c.geo.blocks; ++b) ASSERT_EQ(d.ProgramCount(0, b, 0), 0u) << "block " << b;
    std::vector<uint32_t> logs = c.selected;
    if (logs.empty()) logs = Blocks(c.firstChecked, c.blocks - c.firstChecked);
    for (uint32_t dut = 1; dut < 4; ++dut) {
      for (uint32_t log : logs) {
        const uint32_t phys = c.place(c.bad[dut], c.geo.blocks, log);
        ASSERT_NE(phys, kNone) << "DUT " << dut << " logical " << log;
        const std::vector<uint8_t> image = d.ImageBlock(log);
        const std::vector<uint8_t> page = d.Page(dut, phys, 1);
        ASSERT_TRUE(std::equal(page.begin(), page.end(), image.begin() + pageBytes))
            << "DUT " << dut << " logical " << log << " on block " << phys;
      }
    }
  }
}

}  // namespace
