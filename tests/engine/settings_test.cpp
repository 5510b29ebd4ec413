// Construction, the settings catalogue read by Initialize, the scheme's
// selection and the object's destruction.
#include <gmock/gmock.h>

#include "engine_fixture.h"

namespace enginetest {
namespace {

using ::testing::HasSubstr;

// Make() only constructs the engine, MakeAndInit() also runs Initialize and MakeAndPowerUp() goes
// on to PowerUp. A test picks the one that stops just before the step it examines.
class SettingsTest : public EngineTest {};

TEST_F(SettingsTest, ConstructionTakesTheRecordsAndTheMarkDefaults) {
  Make();
  EXPECT_EQ(nand->AlgoTypeGet(), static_cast<uint32_t>(AlgorithmTypes::ALGO_NAND));
  EXPECT_EQ(nand->APITypeGet(), PROG_API_FLASH);
  // The engine keeps the address of the caller's record instead of a copy, so overrides applied by
  // Initialize show up in parms itself.
  EXPECT_EQ(nand->GetDevParms(), &parms);
  // 2048 main bytes plus 64 spare bytes.
  EXPECT_EQ(nand->m_PageBytes, 2112u);
  EXPECT_EQ(nand->m_BadBlkmarkOffset, 0u);  // given by reserved1
  EXPECT_EQ(nand->m_DefaultCompMask, 0xFF00);
  EXPECT_TRUE(nand->m_bLegacyPins);
  EXPECT_TRUE(nand->m_bResetBeforeProgCmd);
  EXPECT_FALSE(nand->m_bResetBeforeReadCmd);
  // Only the engine itself is in the heap at this point. The hardware layer and the scheme are
  // added by Initialize.
  EXPECT_EQ(LM_Phapi::pPSCurPtrNum, 1);
  EXPECT_THAT(sim::kernel::DebugOutput(), HasSubstr("StdNand CtorInit\n"));
}

TEST_F(SettingsTest, InitializeBuildsHardwareLayerAndSchemeInTheHeapAndSignalFourReleasesThem) {
  MakeAndInit();
  EXPECT_TRUE(nand->m_bSchemeReady);
  EXPECT_EQ(LM_Phapi::pPSCurPtrNum, 3);  // engine, hardware layer, scheme
  EXPECT_TRUE(Contains(host().EventLog(), "Bad blocking scheme = Skip Bad Blocks"));
  EXPECT_TRUE(Contains(host().EventLog(), "FPGA version (0x10; revision 0)\n"));
  EXPECT_TRUE(
      Contains(host().EventLog(), "BITS[31~12] == block index, BITS[11 ~ 0] == page index with in the block\n"));
  // A second job's Initialize keeps the scheme and takes no more memory.
  BadBlockMgr* scheme = nand->m_bb_mgr_p;
  // Taken after the first Initialize, so any buffer allocated again by the second one would raise
  // the count.
  const size_t live = host().MemLiveCount();
  nand->Initialize();
  EXPECT_EQ(nand->m_bb_mgr_p, scheme);
  EXPECT_EQ(host().MemLiveCount(), live);
  EXPECT_EQ(LM_Phapi::pPSCurPtrNum, 3);
  // Drops the construction messages, leaving only what destruction prints. The engine's destructor
  // has to report before the scheme's.
  sim::kernel::DebugClear();
  Destroy();
  const std::string dbg = sim::kernel::DebugOutput();
  EXPECT_LT(dbg.find("StdNand dtor\n"), dbg.find("BBMgr_Skip: dtor\n"));
}

// The scheme is built once per load: a later job that selects another one
// is refused, since its erase would follow the new selection while every
// translation follows the scheme that was built.
TEST_F(SettingsTest, LaterJobSelectingAnotherSchemeIsRefused) {
  MakeAndInit();
  BadBlockMgr* scheme = nand->m_bb_mgr_p;
  // Type 0 differs from the type 1 this load was built with. The error text names both, the
  // requested ID first.
  host().SettingSet("Bad block handling type", 0);
  const auto e = HostErrorOf([&] { nand->Initialize(); });
  EXPECT_EQ(e.code, 553u);
  EXPECT_EQ(e.text, "Bad block handling type ID=0x0 cannot replace ID=0x1 of this load");
  // A missing setting is an error in later jobs too. It does not silently fall back to the scheme
  // already built, though the message mentions its ID.
  host().SettingErase("Bad block handling type");
  EXPECT_EQ(HostErrorOf([&] { nand->Initialize(); }).text,
            "Missing parameter: Bad block handling type (ID=0x1 in this load)");
  // Selecting the original type again is accepted and finds the same scheme object, so the two
  // refusals did not damage or replace it.
  host().SettingSet("Bad block handling type", 1);
  nand->Initialize();
  EXPECT_EQ(nand->m_bb_mgr_p, scheme);
}

TEST_F(SettingsTest, HardwareFaultWhileDestroyingIsReportedAndEverythingIsStillReleased) {
  sim::RigConfig cfg;
  cfg.board = sim::RigConfig::FpgaAccelerated();
  MakeAndPowerUp(cfg);
  // The fault is injected only after a normal PowerDown, so that destruction is the first step to
  // meet it.
  nand->PowerDown();
  // The state machine hangs busy: restoring the hardware defaults fails.
  rig->Board().StuckBitsInject(sim::map::kSmCtrl, 0x1, 0x1);
  const std::string scheme = "BBMgr_Skip: dtor\n";
  // Without this the check for the scheme's destructor line could be satisfied by older output.
  sim::kernel::DebugClear();
  Destroy();  // heap blocks and host memory all come back
  rig->Board().StuckBitsClear();
  EXPECT_THAT(sim::kernel::DebugOutput(), HasSubstr(scheme));
  // Destroy does not throw here. The failure is read from the host's error list, where it has to
  // be the last entry.
  const auto errors = host().Errors();
  ASSERT_FALSE(errors.empty());
  EXPECT_EQ(errors.back().code, 32u);
  EXPECT_EQ(errors.back().text, "Clear: SM busy fail");
}

TEST_F(SettingsTest, CatalogueSettingsPostTheirEventLogLines) {
  sim::RigConfig cfg;
  cfg.board = sim::RigConfig::FpgaStreamed();
  Make(cfg);
  host().SettingSet("Error bits allowed in one page", 3);
  host().SettingSet("Error bits allowed per chip", 9);
  host().SettingSet("Verify After Programming", 1);
  host().SettingSet("Verify Level", 50);
  // This count decides how many of the numbered ID values are read. The names count from 1 while
  // m_ExtraID counts from 0, so the "1th" value is m_ExtraID[0].
  host().SettingSet("extra ID: check extra IDs", 2);
  host().SettingSet("extra ID: 1th ID value", 0x90);
  host().SettingSet("extra ID: 2th ID value", 0x15);
  host().SettingSet("forcely close safety ID check", 1);
  host().SettingSet("SFSPCFY: voltage_vcc", 185);
  nand->Initialize();
  const auto log = host().EventLog();
  // Each line is looked up on its own, so the order of the posts is not fixed by this test.
  for (const char* line :
       {"FlashAlg:Initialize(), some SFSPCFY value found\n", "Error bits allowed in one page=#3",
        "Error bits allowed per chip=#9", "Verify After Programming=1", "Verify Level=50",
        "check #2 extra IDs: _0x90_0x15",
        "safety ID check(what is designed to make sure the chip is properly working while detect BB) had been "
        "forcely closed, NOT recommend!\n",
        "WARNNING: Rushgate can't fully support checking BB mark within data file\n"})
    EXPECT_TRUE(Contains(log, line)) << line;
  // The override is written into the device record the test handed in, replacing its supply
  // voltage.
  EXPECT_EQ(parms.voltage_vcc, 185);
  EXPECT_TRUE(nand->m_bVerifyAfterProg);
  // The level is a percentage kept as a divisor: 100 / 50 = 2, and a level of 25 gives 4.
  EXPECT_EQ(nand->m_VerifyLevelDiv, 2);
  EXPECT_EQ(nand->m_ErrBitsAllowedPerChip, 9u);
  // Legacy wiring set up: NAND mode and the pin routing of the address configuration.
  EXPECT_EQ(rig->Board().Peek(sim::map::kAddrCfg) & 0x110u, 0x110u);
}

TEST_F(SettingsTest, DieCountRaisedByALaterJobsOverrideIsRejected) {
  // The first Initialize runs with one die and succeeds. The error below therefore shows that the
  // die check is repeated by every Initialize and not only when the scheme is built.
  MakeAndInit();
  host().SettingSet("SFSPCFY: reserved4", 0x100);  // two dies, and the record has no die table
  const auto e = HostErrorOf([&] { nand->Initialize(); });
  EXPECT_EQ(e.code, 553u);
  EXPECT_EQ(e.text, "Error: No die info while die numbers > 1");
  // The override stays in the record: nothing may reach a second die entry.
  EXPECT_EQ(HostErrorOf([&] { nand->PowerUp(); }).code, 39u);
}

// PowerUp and Erase both need what Initialize sets up. Called too early they raise error 553
// through the host.
TEST_F(SettingsTest, OperationsBeforeInitializeRaiseInsteadOfCrashing) {
  Make();
  const auto e = HostErrorOf([&] { nand->PowerUp(); });
  EXPECT_EQ(e.code, 553u);
  EXPECT_EQ(e.text, "Initialization failed");
  EXPECT_EQ(HostErrorOf([&] { nand->Erase(); }).code, 553u);
}

// A selection that Initialize must refuse. When present is false the setting is removed altogether
// and id is not used, which is a different case from a setting whose value is 0.
struct SchemeErrorCase {
  const char* name;
  bool present;
  uint32_t id;
  const char* text;
};

// EngineTest already derives from the gtest base class, so the parameter comes from
// WithParamInterface. TestWithParam would bring in that base a second time.
class SchemeSelectionTest : public EngineTest, public ::testing::WithParamInterface<SchemeErrorCase> {};

TEST_P(SchemeSelectionTest, RejectedSelectionEndsInitialize) {
  Make();
  // The fixture supplies a valid type by default, as the tests that never set one show. The
  // missing case therefore has to erase it explicitly.
  if (GetParam().present)
    host().SettingSet("Bad block handling type", GetParam().id);
  else
    host().SettingErase("Bad block handling type");
  const auto e = HostErrorOf([&] { nand->Initialize(); });
  EXPECT_EQ(e.code, 553u);
  // The text is compared in full, including the blank that pads a one-digit ID in "ID=0x 5".
  EXPECT_EQ(e.text, GetParam().text);
  // A refused selection must not leave a scheme behind, not even a partly built one.
  EXPECT_EQ(nand->m_bb_mgr_p, nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Errors, SchemeSelectionTest,
    ::testing::Values(SchemeErrorCase{"Missing", false, 0, "Missing parameter: Bad block handling type"},
                      SchemeErrorCase{"Unregistered", true, 5, "Unsupported Bad block handling type ID=0x 5"}),
    [](const ::testing::TestParamInfo<SchemeErrorCase>& i) { return std::string(i.param.name); });

// Settings whose values are accepted, ignored or rejected.
struct SettingCase {
  // One catalogue setting, or a few together, and what Initialize makes of them. A rejected row
  // needs the error text and may leave check empty. An accepted row needs a check, because calling
  // an empty std::function throws.
  const char* name;
  // Applied in list order, after construction and before Initialize.
  std::vector<std::pair<const char*, uint32_t>> settings;
  // Selects the simulated FPGA, since some limits depend on it: 15 bit errors per page are refused
  // on 0xF110 and accepted on 0xF116.
  uint16_t fpga;
  uint32_t errorCode;  // 0: accepted
  const char* errorText;
  std::function<void(StdNand&)> check;
};

class SettingValueTest : public EngineTest, public ::testing::WithParamInterface<SettingCase> {};

TEST_P(SettingValueTest, ValueIsTakenIgnoredOrRejected) {
  const SettingCase& c = GetParam();
  sim::RigConfig cfg;
  cfg.board.fpgaVersion = c.fpga;
  // Revision 6 is recent enough for the accelerated and streamed classes used in the table, so an
  // error can only come from the setting under test and not from an obsolete FPGA.
  cfg.board.fpgaRevision = c.fpga >= 0xF000 ? 6 : 0;
  Make(cfg);
  // Values set here replace the defaults the fixture has put in place.
  for (const auto& s : c.settings) host().SettingSet(s.first, s.second);
  if (c.errorCode != 0) {
    const auto e = HostErrorOf([&] { nand->Initialize(); });
    EXPECT_EQ(e.code, c.errorCode);
    EXPECT_EQ(e.text, c.errorText);
    EXPECT_EQ(e.file, "..\\stdnand");  // the engine is one unit for the host
    // The check does not run after a rejection, because the engine is only partly initialized
    // then.
    return;
  }
  nand->Initialize();
  c.check(*nand);
}

// A standard FPGA. It lies below 0xF000, so the test gives it revision 0.
constexpr uint16_t kStd = 0x0010;

// Out-of-range values are treated in two ways. Some are ignored and the default stays: a bad block
// maximum of 4096 equals the device size and leaves 80, a mark position of 64 equals the spare
// size and leaves 0, and 11 extra IDs leave a count of 0. Others end Initialize with error 553,
// such as a verify level of 30 or 255 bit errors per page. Rows at the limit guard that split.
INSTANTIATE_TEST_SUITE_P(
    Catalogue, SettingValueTest,
    ::testing::Values(
        SettingCase{"MaxBadTaken",
                    {{"BB: max allowed", 100}},
                    kStd,
                    0,
                    "",
                    [](StdNand& n) {
                      EXPECT_EQ(n.m_BlkBadMax, 100u);
                      // The scheme keeps its own copy of the limit, so the setting has to reach
                      // both objects.
                      EXPECT_EQ(n.m_bb_mgr_p->m_blk_bad_max, 100u);
                    }},
        SettingCase{"MaxBadAtDeviceSizeIgnored",
                    {{"BB: max allowed", 4096}},
                    kStd,
                    0,
                    "",
                    [](StdNand& n) { EXPECT_EQ(n.m_BlkBadMax, 80u); }},
        SettingCase{"MarkPositionTaken",
                    {{"BB: mark position", 5}},
                    kStd,
                    0,
                    "",
                    [](StdNand& n) { EXPECT_EQ(n.m_BadBlkmarkOffset, 5u); }},
        SettingCase{"MarkPositionBeyondSpareIgnored",
                    {{"BB: mark position", 64}},
                    kStd,
                    0,
                    "",
                    [](StdNand& n) { EXPECT_EQ(n.m_BadBlkmarkOffset, 0u); }},
        SettingCase{"MarkMaskIgnoredOnX8",
                    {{"BB: mark mask", 0x00FF}},
                    kStd,
                    0,
                    "",
                    [](StdNand& n) { EXPECT_EQ(n.m_BBMarkCompMask, 0xFF00); }},
        SettingCase{"PollDelayFromReserved3",
                    {{"SFSPCFY: reserved3", 0x201}},
                    kStd,
                    0,
                    "",
                    [](StdNand& n) { EXPECT_EQ(n.m_uSdelayBusyPoll, 150u); }},
        SettingCase{
            "VerifyLevel25", {{"Verify Level", 25}}, kStd, 0, "", [](StdNand& n) { EXPECT_EQ(n.m_VerifyLevelDiv, 4); }},
        SettingCase{"VerifyLevel30", {{"Verify Level", 30}}, kStd, 553, "Unexpected setting for Verify Level", {}},
        SettingCase{"VerifyAfterProgramming2",
                    {{"Verify After Programming", 2}},
                    kStd,
                    553,
                    "Unexpected setting for Verify After Programming",
                    {}},
        SettingCase{"ExtraIdCount11",
                    {{"extra ID: check extra IDs", 11}},
                    kStd,
                    0,
                    "",
                    [](StdNand& n) { EXPECT_EQ(n.m_ExtraIDCount, 0u); }},
        SettingCase{"ExtraIdValues",
                    {{"extra ID: check extra IDs", 2}, {"extra ID: 1th ID value", 0x90}},
                    kStd,
                    0,
                    "",
                    [](StdNand& n) {
                      EXPECT_EQ(n.m_ExtraIDCount, 2u);
                      EXPECT_EQ(n.m_ExtraID[0], 0x90);
                      // Two values were announced but only the first was given. The missing one
                      // reads as 0xFFFF, which no 8-bit ID value can equal.
                      EXPECT_EQ(n.m_ExtraID[1], 0xFFFF);
                    }},
        SettingCase{"PageBitErrors15OnF110",
                    {{"Error bits allowed in one page", 15}},
                    0xF110,
                    553,
                    "Error bits allowed per page exceeds maximum of 14",
                    {}},
        SettingCase{"PageBitErrors15OnF116",
                    {{"Error bits allowed in one page", 15}},
                    0xF116,
                    0,
                    "",
                    [](StdNand& n) { EXPECT_EQ(n.m_ErrBitsAllowedInPage, 15u); }},
        SettingCase{"PageBitErrors255",
                    {{"Error bits allowed in one page", 255}},
                    kStd,
                    553,
                    "Error bits allowed per page exceeds maximum of 254",
                    {}},
        SettingCase{"TwoDiesWithoutDieTable",
                    {{"SFSPCFY: reserved4", 0x100}},
                    kStd,
                    553,
                    "Error: No die info while die numbers > 1",
                    {}},
        SettingCase{"DetectionWithDefaultStyle",
                    {{"bad block detection", 1}},
                    kStd,
                    0,
                    "",
                    [](StdNand& n) { EXPECT_EQ(n.m_BBMarkStyle, static_cast<uint32_t>(BadBlockMgr::BBMARK_DEFAULT)); }},
        SettingCase{"DisableRushgate",
                    {{"Disable Rushgate", 1}},
                    0xF117,
                    0,
                    "",
                    [](StdNand& n) { EXPECT_FALSE(n.IsSupported(AlgorithmTypes::ALG_SUPPORT_RUSHGATE, nullptr)); }},
        SettingCase{"RushgateOnF117",
                    {},
                    0xF117,
                    0,
                    "",
                    [](StdNand& n) { EXPECT_TRUE(n.IsSupported(AlgorithmTypes::ALG_SUPPORT_RUSHGATE, nullptr)); }},
        SettingCase{"SkipFreePagesSwitchesRushgateOff",
                    {{"Skip Free Pages", 1}},
                    0xF117,
                    0,
                    "",
                    [](StdNand& n) {
                      EXPECT_TRUE(n.m_bSkipFreePages);
                      // The setting also makes the engine allocate its page status buffer.
                      EXPECT_NE(n.m_pPageFreeStatus, nullptr);
                      // The same FPGA does support Rushgate without this setting, as the row
                      // before last shows, so the setting alone turns it off.
                      EXPECT_FALSE(n.IsSupported(AlgorithmTypes::ALG_SUPPORT_RUSHGATE, nullptr));
                    }}),
    [](const ::testing::TestParamInfo<SettingCase>& i) { return std::string(i.param.name); });

// Host allocations of Initialize, in the order it makes them.
struct AllocCase {
  // One host buffer of Initialize, found by its size instead of its position, so the table does
  // not depend on the order of allocations.
  const char* name;
  // 4096 is one byte for each block of the device, and 2112 is one page with its spare area.
  uint32_t bytes;  // size of the failing allocation
  const char* text;
};

class AllocFailTest : public EngineTest, public ::testing::WithParamInterface<AllocCase> {};

// Runs Initialize twice: once undisturbed to learn which allocation has the wanted size, then
// again with exactly that allocation failing. This works because both runs make the same
// allocations in the same order.
TEST_P(AllocFailTest, FailedHostAllocationIsAnError) {
  // Find the allocation by its size in an undisturbed run.
  MakeAndInit();
  // Both count from 1, so nth == 0 means not found yet.
  uint32_t nth = 0, n = 0;
  for (const auto& c : host().Calls("MemAlloc")) {
    ++n;
    // Only the first allocation of this size is taken. If the sizes were 4096 and then 2112, the
    // second case would get nth = 2.
    if (c.args[0] == GetParam().bytes && nth == 0) nth = n;
  }
  // A zero means that no allocation has this size any more. The table then has to follow the
  // changed buffer.
  ASSERT_NE(nth, 0u);
  // The second run starts from a new engine, since one that is already initialized would not
  // allocate its buffers again.
  Destroy();
  Make();
  host().MemFailNth(nth);
  const auto e = HostErrorOf([&] { nand->Initialize(); });
  EXPECT_EQ(e.code, 553u);
  EXPECT_EQ(e.text, GetParam().text);
  EXPECT_EQ(e.file, "..\\stdnand");
}

INSTANTIATE_TEST_SUITE_P(Buffers, AllocFailTest,
                         ::testing::Values(AllocCase{"Primary", 4096, "No enough memory m_PrimaryBadBlockInfo_p"},
                                           AllocCase{"MarkPage", 2112, "No enough memory m_pMarkPageBuf"}),
                         [](const ::testing::TestParamInfo<AllocCase>& i) { return std::string(i.param.name); });

TEST_F(SettingsTest, IsSupportedAnswersImagePagingAndClearsTheOutPointer) {
  Make();
  // Starts as a non-null address, so the null check below proves that the call wrote to it.
  void* out = &out;
  // This question is answered even before Initialize, unlike the one about Rushgate.
  EXPECT_TRUE(nand->IsSupported(AlgorithmTypes::ALG_SUPPORT_IMAGE_PAGING, &out));
  EXPECT_EQ(out, nullptr);
  // No hardware layer yet: the streamed-path question cannot be answered.
  EXPECT_EQ(HostErrorOf([&] { nand->IsSupported(AlgorithmTypes::ALG_SUPPORT_RUSHGATE, nullptr); }).code, 552u);
}

}  // namespace
}  // namespace enginetest
