// Schemes 127 and 169: the boot storage area's replacements by rule, no table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/remap/pool_rig.h"

namespace {

using bbmtest::HostErrorOf;
constexpr uint32_t kNo = 0xFFFFFFFFu;

class VirTest : public pooltest::PoolRig {};

TEST_F(VirTest, BootAreaReplacementsOnThisPart) {
  for (uint32_t id : {127u, 169u}) {
    SCOPED_TRACE(id);
    BadBlockMgr* s = Scan(id, {{3, 7, 511}, {}, {480, 600}, {}});
    EXPECT_EQ(s->NumBlocksProgGet(), 480u);
    for (uint32_t b : {479u, 480u, 511u, 512u, 4095u})
      EXPECT_EQ(host.SectorSelectedGet(SECTOR_MAP_PROG, b), b < 480) << b;
    EXPECT_EQ(Phys(s, 3), (std::vector<uint32_t>{510, 3, 3, 3}));
    EXPECT_EQ(Phys(s, 7), (std::vector<uint32_t>{509, 7, 7, 7}));
    EXPECT_EQ(Phys(s, 479), (std::vector<uint32_t>{479, 479, 479, 479}));
    Release(s);
  }
}

// 169 counts the bad blocks below B against its allowance, 127 the whole list against R;
// a socket whose replacements would run below the reserve fails alone.
TEST_F(VirTest, OverflowChecksFailOneSocket) {
  struct Case {
    uint32_t id;
    int allowance;  // -1: not set
    std::vector<uint32_t> bad;
    const char* line;  // nullptr: served
  };
  std::vector<uint32_t> five = {10, 20, 30, 40, 600}, five169 = {10, 20, 30, 40, 50};
  std::vector<uint32_t> over;  // 33 in the data part
  for (uint32_t b = 100; b < 133; ++b) over.push_back(b);
  const Case cases[] = {
      {169, 4, five169, "Too many bad blocks in Boot Storage Area of SKT3 (5 bad blks)"},
      {169, 4, five, nullptr},
      {127, -1, five169, nullptr},
      {127, -1, over, "Too many bad blocks in SKT3 (33 bad blks)"},
      {169, 40, over, "Too many bad blocks in Device"},
  };
  params.blk_bad_max = 40;
  host.MisComparePolicySet(sim::SimHost::MisComparePolicy::kContinue);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.id) + (c.line ? c.line : " served"));
    if (c.allowance >= 0)
      host.SettingSet("# of Allowable Bad Blocks in Boot Area", static_cast<uint32_t>(c.allowance));
    else
      host.SettingErase("# of Allowable Bad Blocks in Boot Area");
    Mark();
    BadBlockMgr* s = Scan(c.id, {{}, c.bad, {}, {}});
    if (c.line == nullptr) {
      EXPECT_TRUE(Reports().empty());
      EXPECT_EQ(Phys(s, 10)[1], 511u);  // the first good block down from B - 1
    } else {
      ASSERT_EQ(Reports().size(), 1u);
      EXPECT_EQ(Reports()[0].mask, 2u);
      EXPECT_EQ(Events().back(), c.line);
      EXPECT_EQ(Phys(s, 0), (std::vector<uint32_t>{0, kNo, 0, 0}));
    }
    Release(s);
  }
}

TEST_F(VirTest, OtherGeometriesRefusedBeforeTheObjectIsPlaced) {
  params.page_size = 512;
  params.spare_size = 16;
  params.pages_per_blk = 64;
  for (uint32_t id : {127u, 169u}) {
    host.SettingSet("Bad block handling type", id);
    const sim::HostError e = HostErrorOf([&] { BadBlockMgr::Construct(&params, nullptr); });
    EXPECT_EQ(e.code, 40u);
    EXPECT_EQ(e.text, "Device with these parameters is not found in table");
  }
  // 512 x 32 and 4,096 x 64 are in the table.
  params.pages_per_blk = 32;
  BadBlockMgr* s = Scan(127, {{}, {}, {}, {}});
  EXPECT_EQ(s->NumBlocksProgGet(), 1024u - 32);
}

}  // namespace
