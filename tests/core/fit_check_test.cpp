// Per-socket fit check: selected program blocks plus reserved blocks against
// each socket's good blocks.
#include <gmock/gmock.h>

#include "bbm/core/FitCheck.h"
#include "tests/bbm/bbm_rig.h"

namespace {

using ::testing::ElementsAre;

class FitCheck : public bbmtest::Rig {};

TEST_F(FitCheck, SelectedBlocksPlusReservesMustFitInTheGoodBlocks) {
  params.blk_bad_max = 200;
  BadBlockMgr* s = Build(1);
  ASSERT_NE(s, nullptr);
  // 4,010 blocks selected below the count of 4,020 (blocks 5..14 left out),
  // 4 reserved: 4,014 needed.
  for (uint32_t b = 5; b < 15; ++b) host.SectorSelectSet(SECTOR_MAP_PROG, b, 0);
  host.SectorMapCommit();
  std::vector<uint32_t> bad82, bad83;
  for (uint32_t b = 0; b < 83; ++b) (b < 82 ? bad82 : bad83).push_back(1000 + b);
  bad83.insert(bad83.begin(), bad82.begin(), bad82.end());
  Report(s, {{}, bad82, {}, bad83});

  struct Case {
    uint32_t dut, need, have;
    bool fits;
  };
  const Case cases[] = {{0, 4014, 4096, true}, {1, 4014, 4014, true}, {3, 4014, 4013, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dut);
    const bbmcore::SocketFit f = bbmcore::FitOnSocket(*s, c.dut, 4020, 4);
    EXPECT_EQ(f.need, c.need);
    EXPECT_EQ(f.have, c.have);
    EXPECT_EQ(f.fits, c.fits);
  }
  // Under the skip rule the left-out blocks still take their good blocks:
  // through the highest selected block 4,019, 4,024 are needed.
  using bbmcore::FitCount;
  EXPECT_EQ(bbmcore::FitOnSocket(*s, 0, 4020, 4, FitCount::kThroughHighest).need, 4024u);
  for (uint32_t b = 4000; b < 4020; ++b) host.SectorSelectSet(SECTOR_MAP_PROG, b, 0);
  host.SectorMapCommit();
  EXPECT_EQ(bbmcore::FitOnSocket(*s, 0, 4020, 4, FitCount::kThroughHighest).need, 4004u);
  for (uint32_t b = 0; b < 4020; ++b) host.SectorSelectSet(SECTOR_MAP_PROG, b, 0);
  host.SectorMapCommit();
  EXPECT_EQ(bbmcore::FitOnSocket(*s, 0, 4020, 4, FitCount::kThroughHighest).need, 4u);
  for (uint32_t b = 0; b < 4020; ++b) host.SectorSelectSet(SECTOR_MAP_PROG, b, b < 5 || b >= 15 ? 1 : 0);
  host.SectorMapCommit();

  Mark();
  EXPECT_FALSE(bbmcore::FailUnfitSockets(*s, 4020, 4, "No room on Skt%d: %d > %d"));
  EXPECT_THAT(Events(), ElementsAre("No room on Skt1: 4014 > 4013"));
  ASSERT_EQ(Reports().size(), 1u);
  EXPECT_EQ(Reports()[0].op, AlgorithmTypes::READ);
  EXPECT_EQ(Reports()[0].mask, 0x8);
  EXPECT_EQ(Reports()[0].data, 1);

  // The failed socket is off now: not reported again.
  Mark();
  EXPECT_FALSE(bbmcore::FailUnfitSockets(*s, 4020, 4, "No room on Skt%d: %d > %d"));
  EXPECT_TRUE(Reports().empty());

  board.ActiveMaskSet(0xF);  // the failed socket back in, as on a new device set
  BadBlockMgr::DeviceSetBegin();
  host.MisComparePolicySet(sim::SimHost::MisComparePolicy::kStop);
  EXPECT_TRUE(bbmcore::FailUnfitSockets(*s, 4020, 4, "No room on Skt%d: %d > %d"));
}

// Blocks a scheme leaves unused count only where they are good: a bad block
// among them is not lost twice.
TEST_F(FitCheck, IdleBlocksCountOnlyWhereGood) {
  params.blk_bad_max = 200;
  BadBlockMgr* s = Build(1);
  ASSERT_NE(s, nullptr);
  Report(s, {{}, {2, 3}, {2, 3, 4000}, {}});
  EXPECT_EQ(bbmcore::FitOnSocket(*s, 0, 4092, 0, bbmcore::FitCount::kSelected, 1, 4).need, 4096u);
  EXPECT_TRUE(bbmcore::FitOnSocket(*s, 0, 4092, 0, bbmcore::FitCount::kSelected, 1, 4).fits);
  const bbmcore::SocketFit two = bbmcore::FitOnSocket(*s, 1, 4092, 0, bbmcore::FitCount::kSelected, 1, 4);
  EXPECT_EQ(two.need, 4094u);
  EXPECT_EQ(two.have, 4094u);
  EXPECT_TRUE(two.fits);
  EXPECT_FALSE(bbmcore::FitOnSocket(*s, 2, 4092, 0, bbmcore::FitCount::kSelected, 1, 4).fits);
  // A range running past the device counts only the device's blocks.
  EXPECT_EQ(bbmcore::FitOnSocket(*s, 0, 0, 0, bbmcore::FitCount::kSelected, 4094, 10).need, 2u);
}

}  // namespace
