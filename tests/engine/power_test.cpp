// Power-up, device set-up, identification and power-down on four simulated
// sockets.
#include <gmock/gmock.h>

#include "engine_fixture.h"

namespace enginetest {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;

// The lists cover the cases the reports must get right: block 7 is bad on two sockets at once,
// socket 2 has no bad block, and 4095 is the last block of the device.
sim::RigConfig FourSocketsWithBadBlocks() {
  sim::RigConfig cfg;
  cfg.factoryBad[0] = {7, 100};   // socket 4
  cfg.factoryBad[1] = {7};        // socket 3
  cfg.factoryBad[2] = {};         // socket 2
  cfg.factoryBad[3] = {3, 4095};  // socket 1
  return cfg;
}

// Filters the host's call log down to the three supply calls and keeps their order, because the
// order in which levels go on and off is what the tests check. Each entry is the call name and its
// first two arguments.
std::vector<std::string> Supplies(sim::SimHost& host) {
  std::vector<std::string> out;
  for (const auto& c : host.Calls())
    if (c.name == "VccSet" || c.name == "VppSet" || c.name == "VihSet")
      out.push_back(c.name + " " + std::to_string(c.args[0]) + " " + std::to_string(c.args[1]));
  return out;
}

class PowerTest : public EngineTest {};

TEST_F(PowerTest, SetUpScansEverySocketAndReportsBadBlocksInAscendingOrder) {
  MakeAndInit(FourSocketsWithBadBlocks(), kProbeSchemeId);
  // Initialize may have paused already, so the count before power-up is kept and exactly one new
  // delay is expected.
  const size_t delays = sim::kernel::Delays().size();
  host().CallsClear();
  nand->PowerUp();

  EXPECT_THAT(Supplies(host()), ElementsAre("VccSet 180 0", "VihSet 170 0", "VppSet 800 1"));
  // The parts see power before the 10 ms pause and the first reset.
  const auto delayList = sim::kernel::Delays();
  ASSERT_EQ(delayList.size(), delays + 1);
  EXPECT_EQ(delayList.back().ms, 10u);
  EXPECT_EQ(host().Calls("PowerUpDoneSet").size(), 1u);

  // The scheme hears of bad blocks by block number, not by socket: block 7 comes once with both
  // DUTs in its mask (0x1 | 0x2 = 0x3), between block 3 of DUT 3 and block 100 of DUT 0. The
  // notifications around the reports have a fixed order too.
  EXPECT_THAT(Probe().calls,
              ElementsAre("ResetVariantBeforeBBScan", "GetBlocksToMarkBad", "NewDevicesNotify", "ReportBadBlock 0x8 3",
                          "ReportBadBlock 0x3 7", "ReportBadBlock 0x1 100", "ReportBadBlock 0x8 4095",
                          "ReportBackBadBlock", "PostBadBlockInfo", "BadBlocksReadNotify"));
  for (uint32_t b = 0; b < 4096; ++b) {
    // The table holds one byte per block with a bit for each DUT on which it is bad; 0 means good
    // everywhere.
    const uint8_t expect = b == 3 ? 0x8 : b == 7 ? 0x3 : b == 100 ? 0x1 : b == 4095 ? 0x8 : 0;
    ASSERT_EQ(nand->m_PrimaryBadBlockInfo_p[b], expect) << "block " << b;
  }
  EXPECT_TRUE(host().MisCompares().empty());
  // Socket 4 has blocks 7 and 100, hence a count of 2.
  EXPECT_TRUE(Contains(host().EventLog(), "Skt4 bad blocks= < 2>"));
  // Scan state bracketed for the host, compare registers back at rest.
  const auto scan = host().Calls("BBScanStateSet");
  ASSERT_EQ(scan.size(), 2u);
  EXPECT_EQ(scan[0].args[0], 0u);
  EXPECT_EQ(scan[1].args[0], 1u);
  // A scan leaves the compare registers at rest.
  EXPECT_EQ(nand->BadBlockMemUpdate(nand->m_SecondaryBadBlockInfo_p), 0);
  EXPECT_EQ(rig->Board().Peek(sim::map::kCompareMask), 0xFF00u);
  EXPECT_EQ(rig->Board().Peek(sim::map::kCompareValue), 0xFFFFu);
  // A second scan into the other table must find the same blocks, so scanning leaves nothing
  // behind that changes the next result.
  EXPECT_EQ(std::memcmp(nand->m_SecondaryBadBlockInfo_p, nand->m_PrimaryBadBlockInfo_p, 4096), 0);
  nand->PowerDown();
}

TEST_F(PowerTest, VihBeforeVccWhenTheRecordAsksForIt) {
  Make();
  // The option only swaps the first two supplies; VppSet still comes last.
  parms.reserved4 |= DevOpt::R4_VIH_BEFORE_VCC;
  nand->Initialize();
  host().CallsClear();
  nand->PowerUp();
  EXPECT_THAT(Supplies(host()), ElementsAre("VihSet 170 0", "VccSet 180 0", "VppSet 800 1"));
}

TEST_F(PowerTest, SafetyIdentificationRepeatsUnlessSwitchedOff) {
  // A socket whose part answers a wrong maker code is reported once even
  // when the host keeps it in, and is out of the device set from then on:
  // no later safety check names it.
  sim::RigConfig cfg;
  for (bool off : {false, true}) {
    SCOPED_TRACE(off ? "safety check off" : "safety check on");
    Make(cfg);
    host().MisComparePolicySet(sim::SimHost::MisComparePolicy::kContinue);
    if (off) host().SettingSet("forcely close safety ID check", 1);
    nand->Initialize();
    // The first byte, 0xC2, is the expected one; the second is 0xDA where 0xAC is wanted. The
    // report therefore gives address 1 and the expected 0xAC.
    part(1).IdOverride({0xC2, 0xDA});
    Mark();
    nand->PowerUp();
    size_t idReports = 0;
    for (const auto& r : Reports()) {
      // Other kinds of report are passed over, so the count below is for identification alone.
      if (r.op != Op::ID_CHECK) continue;
      ++idReports;
      EXPECT_EQ(r.mask, 0x2);
      EXPECT_EQ(r.address, 1u);
      EXPECT_EQ(r.data, 0xAC);
    }
    EXPECT_EQ(idReports, off ? 0u : 1u);
    if (!off) {
      EXPECT_TRUE(Contains(Events(), "StdNand::IDCheckLoop(): failed on socket(s): 3, "));
      EXPECT_FALSE(Contains(Events(), "StdNand::BadBlockMemUpdate(): ID read failed at blk=0 on socket(s): 3, "));
      // The host said to continue, yet DUT 1 is out of the active set: 0xF without bit 1 is 0xD.
      EXPECT_EQ(rig->Board().ActiveMask(), 0xD);
    }
    nand->PowerDown();
    // The parts powered down: the socket is back as the host left it.
    EXPECT_EQ(rig->Board().ActiveMask(), 0xF);
    // The next round needs an engine initialized with the other setting.
    Destroy();
  }
}

struct IdCase {
  const char* name;
  std::vector<uint8_t> id;  // what DUT 2 (socket 2) answers
  // Where the mismatch must be reported: 0 and 1 for the first two bytes, 0xED01 for the second
  // extra byte.
  uint32_t address;
  // The byte the engine wanted, not the one it read. For the case Maker the part answers 0xEC and
  // the report carries 0xC2.
  uint16_t expected;
};

class IdCheckTest : public EngineTest, public ::testing::WithParamInterface<IdCase> {};

TEST_P(IdCheckTest, MismatchingSocketIsReportedWithTheByteAddress) {
  Make();
  host().SettingSet("extra ID: check extra IDs", 2);
  host().SettingSet("extra ID: 1th ID value", 0x90);
  host().SettingSet("extra ID: 2th ID value", 0x15);
  // Turns off only the repeated check during set-up; the direct IDCheck calls below still compare
  // and report.
  host().SettingSet("forcely close safety ID check", 1);
  nand->Initialize();
  // All four parts must answer the extra bytes, or the other sockets would mismatch as well and
  // the mask would not be 0x4.
  for (unsigned d = 0; d < 4; ++d) part(d).ExtraIdSet({0x90, 0x15});
  nand->PowerUp();
  // The wrong answer comes in after power-up, so set-up passes and the mismatch is met by IDCheck
  // itself.
  part(2).IdOverride(GetParam().id);

  host().MisComparePolicySet(sim::SimHost::MisComparePolicy::kSwitchOffFailed);
  Mark();
  EXPECT_TRUE(nand->IDCheck());  // the host went on with the other sockets
  ASSERT_EQ(Reports().size(), 1u);
  EXPECT_EQ(Reports()[0].op, Op::ID_CHECK);
  EXPECT_EQ(Reports()[0].mask, 0x4);
  EXPECT_EQ(Reports()[0].address, GetParam().address);
  EXPECT_EQ(Reports()[0].data, GetParam().expected);
  EXPECT_EQ(host().SocketStateGet(2), static_cast<uint32_t>(SOCKET_OFF));

  // The first check left socket 2 off. It has to be active again, or the second check would find
  // nothing wrong and never ask the host.
  host().SocketStateSet(SOCKET_ACTIVE, 2);
  host().MisComparePolicySet(sim::SimHost::MisComparePolicy::kStop);
  EXPECT_FALSE(nand->IDCheck());
  nand->PowerDown();
}

// Each case changes one byte of the good answer C2 AC 90 15, so the reported address can only come
// from that byte.
INSTANTIATE_TEST_SUITE_P(Bytes, IdCheckTest,
                         ::testing::Values(IdCase{"Maker", {0xEC, 0xAC, 0x90, 0x15}, 0, 0xC2},
                                           IdCase{"Device", {0xC2, 0xDC, 0x90, 0x15}, 1, 0xAC},
                                           IdCase{"Extra2", {0xC2, 0xAC, 0x90, 0x95}, 0xED01, 0x15}),
                         [](const ::testing::TestParamInfo<IdCase>& i) { return std::string(i.param.name); });

TEST_F(PowerTest, StuckBusyPartIsReportedAndTheHostDecides) {
  for (auto policy : {sim::SimHost::MisComparePolicy::kSwitchOffFailed, sim::SimHost::MisComparePolicy::kStop}) {
    const bool stop = policy == sim::SimHost::MisComparePolicy::kStop;
    SCOPED_TRACE(stop ? "host stops" : "host switches the socket off");
    MakeAndInit(sim::RigConfig(), kProbeSchemeId);
    // The part is made to hang before power-up, so the first reset is already the one that fails.
    part(2).StuckBusySet(true);
    host().MisComparePolicySet(policy);
    Mark();
    nand->PowerUp();
    ASSERT_FALSE(Reports().empty());
    // Only the first report is checked here, since on a stop others may follow; the go-on branch
    // below insists on exactly one.
    EXPECT_EQ(Reports()[0].op, Op::READ);
    EXPECT_EQ(Reports()[0].mask, 0x4);
    EXPECT_EQ(Reports()[0].address, 0u);
    if (stop) {
      // The first reset failed: no scan, no scheme notifications.
      EXPECT_TRUE(Contains(Events(), "Unknown error calling ResetDie, line "));
      EXPECT_TRUE(Contains(Events(), ", File ..\\stdnand\n"));
      // An empty list proves that set-up ended before the scheme was told anything.
      EXPECT_TRUE(Probe().calls.empty());
    } else {
      EXPECT_EQ(Reports().size(), 1u);
      EXPECT_EQ(host().SocketStateGet(2), static_cast<uint32_t>(SOCKET_OFF));
      // This is the last notification of a set-up, so finding it shows that the other three
      // sockets were carried through to the end.
      EXPECT_THAT(Probe().calls, ::testing::Contains("BadBlocksReadNotify"));
    }
    nand->PowerDown();
    // The part outlives the engine that Destroy removes, so the stuck state has to be taken back
    // by hand before the next round.
    part(2).StuckBusySet(false);
    Destroy();
    // The stuck part answered nothing the protocol forbids; start clean.
    part(2).ViolationsClear();
  }
}

TEST_F(PowerTest, TooManyBadBlocksFailsThatSocket) {
  sim::RigConfig cfg;
  // Four bad blocks against a limit of 3: one more than is allowed.
  cfg.factoryBad[0] = {20, 21, 22, 23};
  for (auto policy : {sim::SimHost::MisComparePolicy::kSwitchOffFailed, sim::SimHost::MisComparePolicy::kStop}) {
    const bool stop = policy == sim::SimHost::MisComparePolicy::kStop;
    SCOPED_TRACE(stop ? "host stops" : "host switches the socket off");
    Make(cfg, kProbeSchemeId);
    host().SettingSet("BB: max allowed", 3);
    nand->Initialize();
    host().MisComparePolicySet(policy);
    Mark();
    nand->PowerUp();
    EXPECT_TRUE(Contains(Events(), "To many bad blocks on Skt4, need:4 blocks"));
    ASSERT_EQ(Reports().size(), 1u);
    EXPECT_EQ(Reports()[0].op, Op::READ);
    EXPECT_EQ(Reports()[0].mask, 0x1);
    EXPECT_EQ(Reports()[0].data, 1);
    // Compares two booleans: the message must be there when the host stops and must be absent when
    // it only drops the socket.
    EXPECT_EQ(Contains(Events(), "unexpected number or position of bad blocks see eventlog, line "), stop);
    nand->PowerDown();
    Destroy();
  }
}

TEST_F(PowerTest, BlockTurningBadBeforePowerDownFailsItsSocket) {
  MakeAndPowerUp();
  // Both marks appear after the set-up scan, so only the re-scan at power-down can notice them.
  part(2).FactoryBadSet(9);   // socket 2, active
  part(1).FactoryBadSet(11);  // socket 3, switched off by the host
  host().SocketStateSet(SOCKET_OFF, 3);
  // The host keeps the socket in, so power-down runs through to the supplies after the report.
  host().MisComparePolicySet(sim::SimHost::MisComparePolicy::kContinue);
  Mark();
  host().CallsClear();
  nand->PowerDown();
  // Block 9 went from good everywhere to bad on DUT 2, which is mask 0x4. Block 11 is not
  // mentioned because its socket is off.
  EXPECT_THAT(Events(), ElementsAre("Inconsistent Bad Block Info: Block 9 was 0x0, now it's 0x4\n"));
  ASSERT_EQ(Reports().size(), 1u);
  EXPECT_EQ(Reports()[0].op, Op::READ);
  EXPECT_EQ(Reports()[0].mask, 0x4);
  EXPECT_EQ(Reports()[0].address, 0u);
  // No input is driven into an unpowered part: the logic level goes first.
  EXPECT_THAT(Supplies(host()), ElementsAre("VihSet 0 0", "VccSet 0 0", "VppSet 0 1"));
  const auto done = host().Calls("PowerUpDoneSet");
  ASSERT_EQ(done.size(), 1u);
  // The set-up flag is withdrawn with 0 in a single call.
  EXPECT_EQ(done[0].args[0], 0u);
}

TEST_F(PowerTest, PowerDownSkipsTheReScanWhenMarksAreNotChecked) {
  Make();
  // With marks not checked, the block that turns bad below must go unnoticed: no report and no
  // event.
  host().SettingSet("Check BB Marker In DataFile", 0);
  nand->Initialize();
  nand->PowerUp();
  part(0).FactoryBadSet(9);
  Mark();
  nand->PowerDown();
  EXPECT_TRUE(Reports().empty());
  EXPECT_TRUE(Events().empty());
}

TEST_F(PowerTest, DebugFlagPostsTheBitErrorHistogram) {
  MakeAndPowerUp();
  // The first index is the DUT, the second the number of bit errors less one. Entry [3][0] = 2
  // therefore prints as 1:002 on the Skt1 line, and [0][3] = 1 as 4:001 on the Skt4 line.
  nand->m_BitErrHistogram[3][0] = 2;  // DUT 3 = socket 1
  nand->m_BitErrHistogram[0][3] = 1;
  // The histogram is posted under this setting; the lines run from DUT 0 to DUT 3, so socket 4
  // comes first.
  host().SettingSet("Debug Messages in Eventlog", 1);
  Mark();
  nand->PowerDown();
  EXPECT_THAT(Events(),
              ElementsAre("BitErrors Skt4-> 1:000 2:000 3:000 4:001\n", "BitErrors Skt3-> 1:000 2:000 3:000 4:000\n",
                          "BitErrors Skt2-> 1:000 2:000 3:000 4:000\n", "BitErrors Skt1-> 1:002 2:000 3:000 4:000\n"));
}

TEST_F(PowerTest, SchemeMarksCountAsBadAndASecondSetUpWithoutPowerDownIsALeak) {
  Make(sim::RigConfig(), kProbeSchemeId);
  Probe().getBlocksToMarkBad = 1;  // count only, nothing written
  // DUT 1 gets block 30 from the scheme although the part itself carries no mark there.
  Probe().markBad[1] = {30};
  nand->Initialize();
  nand->PowerUp();
  EXPECT_EQ(nand->m_PrimaryBadBlockInfo_p[30], 0x2);
  EXPECT_THAT(Probe().calls, ::testing::Contains("ReportBadBlock 0x2 30"));
  ASSERT_NE(nand->m_pScanSnapshot, nullptr);
  // The snapshot keeps what the scan read from the parts, so block 30 is still 0 here while the
  // primary table already has it as 0x2.
  EXPECT_EQ(nand->m_pScanSnapshot[30], 0);
  Mark();
  nand->PowerDown();  // counted in the re-scan too: nothing changed
  EXPECT_TRUE(Reports().empty());
  // Power-down gives the snapshot up, which leaves the next set-up free to start.
  EXPECT_EQ(nand->m_pScanSnapshot, nullptr);

  nand->PowerUp();
  // This set-up follows another with no power-down between them, and it must be refused with an
  // error.
  const auto e = HostErrorOf([&] { nand->PowerUp(); });
  EXPECT_EQ(e.code, 553u);
  EXPECT_EQ(e.text, "Memory Leak Detected");
  EXPECT_EQ(e.file, "..\\stdnand");
  host().MisComparePolicySet(sim::SimHost::MisComparePolicy::kContinue);
  nand->PowerDown();
}

TEST_F(PowerTest, SetUpEndingEarlyForgetsThePreviousSetsMarkRequest) {
  Make(sim::RigConfig(), kProbeSchemeId);
  Probe().getBlocksToMarkBad = 0;  // write marks at the first Program
  Probe().markBad[1] = {30};
  nand->Initialize();
  nand->PowerUp();
  // The 0 is the scheme's own answer, kept by the engine as an open request to write the marks.
  EXPECT_EQ(nand->m_MarkBadResult, 0u);
  nand->PowerDown();
  // Next set: the first reset fails and the host stops; nothing of the old
  // request may be written or counted on the new parts.
  part(3).StuckBusySet(true);
  host().MisComparePolicySet(sim::SimHost::MisComparePolicy::kStop);
  nand->PowerUp();
  // Set-up ended at the reset, before the scheme could be asked again. The stored answer must be 2
  // and no longer the 0 of the previous set.
  EXPECT_EQ(nand->m_MarkBadResult, 2u);
  nand->PowerDown();
  part(3).StuckBusySet(false);
  part(3).ViolationsClear();  // the power-down reset of the stuck part
}

}  // namespace
}  // namespace enginetest
