// Erase: device-wide with per-block socket switch-off, or through the
// scheme; failure reports and the host's answers.
#include <gmock/gmock.h>

#include "engine_fixture.h"

namespace enginetest {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::Not;
using Policy = sim::SimHost::MisComparePolicy;

// Bit d of a socket mask stands for DUT d, and DUT d sits in socket 4 - d, so DUT 0 is socket 4
// and mask 0x2 is socket 3. Report masks and the part() index count DUTs, while the host's
// SocketState calls take socket numbers.
class EraseTest : public EngineTest {
 protected:
  // Cuts a DUT's erase log at a block limit. A device-wide erase also takes the 80 blocks 4016 to
  // 4095, which would otherwise swamp the few blocks a test chose with EraseOnly.
  std::vector<uint32_t> Below(unsigned dut, uint32_t end) const {
    std::vector<uint32_t> out;
    for (uint32_t b : Erased(dut))
      if (b < end) out.push_back(b);
    return out;
  }
};

TEST_F(EraseTest, DeviceWideEraseLeavesEachSocketsBadBlocksAlone) {
  sim::RigConfig cfg;
  cfg.factoryBad[2] = {5};  // socket 2
  MakeAndPowerUp(cfg);
  EraseOnly({4, 5, 6});
  // The logs are emptied after set-up so that the lists below hold only what this one Erase did.
  for (unsigned d = 0; d < 4; ++d) part(d).OpsClear();
  host().CallsClear();
  EXPECT_EQ(nand->Erase(), OP_OK);
  EXPECT_THAT(Below(0, 4016), ElementsAre(4, 5, 6));
  // Block 5 is missing on DUT 2 alone; the other sockets still get it, so one bad block does not
  // cost the good sockets theirs.
  EXPECT_THAT(Below(2, 4016), ElementsAre(4, 6));
  // Blocks above the scheme's programmed range go whatever the map says.
  EXPECT_EQ(Erased(0).size(), 3u + 80u);
  EXPECT_EQ(Erased(0).back(), 4095u);
  EXPECT_EQ(host().SocketStateGet(2), static_cast<uint32_t>(SOCKET_ACTIVE));
  std::vector<std::string> sets;
  // Each entry is the state followed by the socket. The pair of calls shows socket 2 being taken
  // out for block 5 and put back right after it, with no other socket touched.
  for (const auto& c : host().Calls("SocketStateSet"))
    sets.push_back(std::to_string(c.args[0]) + " " + std::to_string(c.args[1]));
  EXPECT_THAT(sets, ElementsAre("4 2", "1 2"));
  // Sitting out a bad block is not a failure, so the host must not hear of it.
  EXPECT_TRUE(host().MisCompares().empty());
  nand->PowerDown();
}

TEST_F(EraseTest, SchemeNoneErasesBadBlocksOnEverySocket) {
  sim::RigConfig cfg;
  cfg.factoryBad[2] = {5};
  // Scheme id 0 gives the erase no bad-block knowledge to act on, so block 5 goes on DUT 2 as
  // well.
  MakeAndPowerUp(cfg, 0);
  EraseOnly({5});
  for (unsigned d = 0; d < 4; ++d) part(d).OpsClear();
  EXPECT_EQ(nand->Erase(), OP_OK);
  for (unsigned d = 0; d < 4; ++d) EXPECT_THAT(Erased(d), Contains(5u)) << "DUT " << d;
  // What this scheme asks for, and what the part records against it.
  EXPECT_EQ(part(2).ViolationCount(sim::NandViolation::kFactoryBadErased), 1u);
  EXPECT_EQ(part(2).ViolationCount(), 1u);
  // The violation was provoked on purpose and has been counted, so it is removed from the part's
  // record before power-down.
  part(2).ViolationsClear();
  nand->PowerDown();
}

struct FailCase {
  const char* name;
  Policy policy;
  // Puts block 5 on DUT 0's bad list, so that one socket is skipped during the very erase that
  // fails on another.
  bool otherSocketBad;  // the failing block is bad on another socket
  int result;
};

class EraseFailTest : public EraseTest, public ::testing::WithParamInterface<FailCase> {};

TEST_P(EraseFailTest, FailingSocketIsReportedAndTheHostDecides) {
  const FailCase& c = GetParam();
  sim::RigConfig cfg;
  if (c.otherSocketBad) cfg.factoryBad[0] = {5};
  MakeAndPowerUp(cfg);
  // The failure sits in the middle of the three blocks, so the logs can tell whether the erase
  // went on to block 6.
  part(1).EraseFailInject(5);  // socket 3
  host().MisComparePolicySet(c.policy);
  EraseOnly({4, 5, 6});
  for (unsigned d = 0; d < 4; ++d) part(d).OpsClear();
  Mark();
  EXPECT_EQ(nand->Erase(), c.result);
  ASSERT_EQ(Reports().size(), 1u);
  EXPECT_EQ(Reports()[0].op, Op::ERASE);
  EXPECT_EQ(Reports()[0].mask, 0x2);
  // The address carries the block above 12 low bits: block 5 becomes 0x5000.
  EXPECT_EQ(Reports()[0].address, 5u << 12);
  EXPECT_EQ(Reports()[0].data, 0xC0);
  if (c.result == OP_ERASE_FAIL) {
    // DUT 2 did not fail, yet it has block 5 because the sockets are erased together; block 6 and
    // the upper range are never started.
    EXPECT_THAT(Erased(2), ElementsAre(4, 5));  // nothing after the stop
  } else {
    EXPECT_THAT(Below(2, 4016), ElementsAre(4, 5, 6));
    // The socket the host dropped must stay off; the switching back after a skipped bad block must
    // not revive it.
    EXPECT_EQ(host().SocketStateGet(3), static_cast<uint32_t>(SOCKET_OFF));
  }
  if (c.otherSocketBad) {
    EXPECT_THAT(Erased(0), Not(Contains(5u)));
  }
  nand->PowerDown();
}

// The last case combines a skipped socket with a stop, since the engine's own switching must not
// turn the host's answer into a go-on.
INSTANTIATE_TEST_SUITE_P(Answers, EraseFailTest,
                         ::testing::Values(FailCase{"Continue", Policy::kSwitchOffFailed, false, OP_OK},
                                           FailCase{"Stop", Policy::kStop, false, OP_ERASE_FAIL},
                                           // A stop stays a stop while another socket sits the block out.
                                           FailCase{"StopWithOtherSocketOut", Policy::kStop, true, OP_ERASE_FAIL}),
                         [](const ::testing::TestParamInfo<FailCase>& i) { return std::string(i.param.name); });

TEST_F(EraseTest, SchemeStyleEraseReportsTheLogicalBlock) {
  sim::RigConfig cfg;
  // With block 2 bad on DUT 0, the logical blocks 0 to 3 land on physical 0, 1, 3 and 4 there, and
  // on 0 to 3 elsewhere.
  cfg.factoryBad[0] = {2};  // socket 4: logical 2 -> 3, 3 -> 4
  Make(cfg, kProbeSchemeId);
  Probe().needBBMStyleErase = 1;
  nand->Initialize();
  nand->PowerUp();
  // The injected block is a physical number: 4 on DUT 0 is logical 3.
  part(0).EraseFailInject(4);
  host().MisComparePolicySet(Policy::kContinue);
  EraseOnly({0, 1, 2, 3});
  for (unsigned d = 0; d < 4; ++d) part(d).OpsClear();
  Mark();
  EXPECT_EQ(nand->Erase(), OP_OK);
  EXPECT_THAT(Erased(0), ElementsAre(0, 1, 3, 4));
  EXPECT_THAT(Erased(1), ElementsAre(0, 1, 2, 3));
  ASSERT_EQ(Reports().size(), 1u);
  EXPECT_EQ(Reports()[0].mask, 0x1);
  // The report names logical 3 (0x3000), not the physical block 4 that failed.
  EXPECT_EQ(Reports()[0].address, 3u << 12);
  nand->PowerDown();
}

TEST_F(EraseTest, RecordOptionSelectsTheSchemeStyleAndOneResetAtTheEnd) {
  Make();
  // Both option bits are set between Make and Initialize, so the engine is initialized with them
  // in place.
  parms.reserved4 |= DevOpt::R4_ERASE_USING_BBM;
  parms.reserved3 |= DevOpt::R3_NO_DIE_RESET_AFTER_ERASE;
  nand->Initialize();
  nand->PowerUp();
  EraseOnly({1, 2});
  for (unsigned d = 0; d < 4; ++d) {
    part(d).OpsClear();
    // Set-up resets the parts too, so the counters start from zero before the single reset at the
    // end is counted.
    part(d).CountersClear();
  }
  EXPECT_EQ(nand->Erase(), OP_OK);
  EXPECT_THAT(Erased(3), ElementsAre(1, 2));  // nothing above the scheme's range
  EXPECT_EQ(part(3).Counters().resets, 1u);
  nand->PowerDown();
}

TEST_F(EraseTest, AbortEndsTheErase) {
  MakeAndPowerUp();
  EraseOnly({1, 2, 3});
  // The abort comes after one block, so of 1, 2 and 3 only block 1 is erased.
  host().AbortAfter(1);
  for (unsigned d = 0; d < 4; ++d) part(d).OpsClear();
  EXPECT_EQ(nand->Erase(), OP_ABORTED);
  EXPECT_THAT(Erased(0), ElementsAre(1));
  // The abort is lifted first so that power-down does not run under it.
  host().AbortClear();
  nand->PowerDown();
}

TEST_F(EraseTest, TranslationOutsideTheDeviceIsAnAddressError) {
  Make(sim::RigConfig(), kProbeSchemeId);
  Probe().needBBMStyleErase = 1;
  // The probe scheme then maps logical 0 on DUT 3 to 4096, one past the last block.
  Probe().outOfDeviceDut = 3;
  nand->Initialize();
  nand->PowerUp();
  EraseOnly({0});
  for (unsigned d = 0; d < 4; ++d) part(d).OpsClear();
  const auto e = HostErrorOf([&] { nand->Erase(); });
  EXPECT_EQ(e.code, 40u);
  EXPECT_EQ(e.file, "..\\stdnand");
  // One bad translation holds back the whole command: the three sockets with a valid address are
  // not erased either.
  for (unsigned d = 0; d < 4; ++d) EXPECT_TRUE(Erased(d).empty());
  // The same block on a socket the host has switched off is not addressed at all.
  host().SocketStateSet(SOCKET_OFF, 1);
  EXPECT_EQ(nand->Erase(), OP_OK);
  EXPECT_THAT(Erased(0), ElementsAre(0));
  EXPECT_TRUE(Erased(3).empty());
  nand->PowerDown();
}

}  // namespace
}  // namespace enginetest
