// Algorithm class tree: host pointer and registration, base initialisation,
// the "SFSPCFY: " overrides, the error-33 defaults, IsSupported and
// destruction by type.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <string>

#include "FlashAlg64.h"
#include "frame/LM_Phapi.h"
#include "frame/MCX_MX30UF4G28AB_BGA63.h"
#include "frame_test_util.h"
#include "sim/board/SimBoard.h"
#include "sim/host/SimHost.h"
#include "sim/kernel/SimKernel.h"

using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

DEVPARMS TestParms() {
  DEVPARMS p = MCX_MX30UF4G28AB_BGA63::devParms;  // a copy: the unit's record stays untouched
  return p;
}

struct PlainFlashAlg : FlashAlg {
  PlainFlashAlg(DEVPARMS* parms) : FlashAlg(parms, nullptr, nullptr) {}
  ~PlainFlashAlg() = default;
};

// Stands in for the engine: a FlashAlg64 leaf that counts its destructions.
struct Leaf64 : FlashAlg64 {
  Leaf64(DEVPARMS* parms, AlgorithmTypes::ALGO_TYPE_E type, int* dtors)
      : FlashAlg64(parms, nullptr, nullptr, type, PROG_API_FLASH), m_dtors(dtors) {}
  ~Leaf64() override { ++*m_dtors; }
  void MarkInAlignedHeap() { m_AlgoType |= ALGO_IN_ALIGNED_HEAP; }
  uint32_t RawType() const { return m_AlgoType; }
  int* m_dtors;
};

class AlgClassesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    frametest::ResetFrameServices();
    sim::kernel::DebugClear();
    board.FpgaBankSet(3);
  }
  void TearDown() override { frametest::ResetFrameServices(); }

  DEVPARMS parms = TestParms();
  sim::SimBoard board;
  sim::SimBoard::Scoped scope{board};
  testsupport::StrictHost host;
};

TEST_F(AlgClassesTest, ConstructionAndTypes) {
  sim::kernel::DebugClear();
  PlainFlashAlg fa(&parms);
  EXPECT_EQ(sim::kernel::DebugOutput(), "QZAlgorithm Constructed\n");
  EXPECT_EQ(fa.AlgoTypeGet(), AlgorithmTypes::ALGO_FLASH);
  EXPECT_EQ(fa.APITypeGet(), PROG_API_FLASH);
  EXPECT_EQ(fa.GetDevParms(), &parms);
  EXPECT_EQ(fa.GetNumSectors(), 4096u);
}

TEST_F(AlgClassesTest, FlashApiIsRegisteredWithTheServiceLayer) {
  PlainFlashAlg fa(&parms);
  fa.ProgApiPtrSet(&host);
  EXPECT_EQ(LM_Phapi::m_flashapi_p, &host);
  EXPECT_EQ(LM_Phapi::m_initialized, 1);

  // A basic-API root keeps the pointer to itself.
  frametest::ResetFrameServices();
  struct Root : QZAlgorithm {
    using QZAlgorithm::QZAlgorithm;
  } root(&parms, nullptr);
  EXPECT_EQ(root.APITypeGet(), PROG_API_BASIC);
  root.ProgApiPtrSet(&host);
  EXPECT_EQ(LM_Phapi::m_flashapi_p, nullptr);
}

TEST_F(AlgClassesTest, InitializeWithoutHostDoesNothing) {
  PlainFlashAlg fa(&parms);
  sim::kernel::DebugClear();
  fa.Initialize();
  EXPECT_EQ(sim::kernel::DebugOutput(), "");
}

TEST_F(AlgClassesTest, InitializeAsksTheHostAddressesAndPostsOnce) {
  PlainFlashAlg fa(&parms);
  fa.ProgApiPtrSet(&host);
  host.CallsClear();
  sim::kernel::DebugClear();
  fa.Initialize();
  std::vector<std::string> names;
  for (const auto& c : host.Calls()) {
    if (c.name != "SFValueGet") names.push_back(c.name);
  }
  EXPECT_THAT(names, ElementsAre("DevBaseAddrGet", "GangSktBaseAddrGet", "CompareValueRegGet", "CompareMaskRegGet",
                                 "EventLogPost"));
  EXPECT_EQ(sim::kernel::DebugOutput(), "QZAlgorithm Initialized\n");
  EXPECT_THAT(host.EventLog(), ElementsAre("FlashAlg:Initialize()\n"));
  EXPECT_EQ(host.CallCount("SFValueGet"), 19u);
}

TEST_F(AlgClassesTest, OverridesReplaceTheRecordFields) {
  PlainFlashAlg fa(&parms);
  fa.ProgApiPtrSet(&host);
  host.SettingSet("SFSPCFY: device_id", 0x1D3);
  host.SettingSet("SFSPCFY: manufacturer_id", 0x123C2);  // 16-bit field keeps the low half
  host.SettingSet("SFSPCFY: reserved2", 0);
  host.SettingSet("SFSPCFY: reserved4", 0x80000100u);
  host.SettingSet("SFSPCFY: voltage_vcc", 190);
  host.SettingSet("SFSPCFY: voltage_vih_prog", 330);
  const DEVPARMS before = parms;
  fa.Initialize();

  EXPECT_EQ(parms.device_id, 0x1D3);
  EXPECT_EQ(parms.manufacturer_id, 0x23C2);
  EXPECT_EQ(parms.reserved2, 0u);
  EXPECT_EQ(parms.reserved4, 0x80000100u);
  EXPECT_EQ(parms.voltage_vcc, 190);
  EXPECT_EQ(parms.voltage_vih_prog, 330);
  EXPECT_EQ(parms.voltage_vpp, before.voltage_vpp);
  EXPECT_EQ(parms.reserved1, before.reserved1);
  EXPECT_EQ(parms.reserved3, before.reserved3);
  EXPECT_EQ(parms.num_sectors, before.num_sectors);
  EXPECT_THAT(host.EventLog(),
              ElementsAre("FlashAlg:Initialize()\n", "FlashAlg:Initialize(), some SFSPCFY value found\n"));
}

TEST_F(AlgClassesTest, EveryOverrideKeyReachesItsOwnField) {
  PlainFlashAlg fa(&parms);
  fa.ProgApiPtrSet(&host);
  struct Key {
    const char* name;
    std::function<uint32_t(const DEVPARMS&)> get;
  };
  const std::vector<Key> keys = {
      {"manufacturer_id", [](const DEVPARMS& p) { return p.manufacturer_id; }},
      {"device_id", [](const DEVPARMS& p) { return p.device_id; }},
      {"voltage_vcc", [](const DEVPARMS& p) { return p.voltage_vcc; }},
      {"voltage_vpp", [](const DEVPARMS& p) { return p.voltage_vpp; }},
      {"voltage_vih", [](const DEVPARMS& p) { return p.voltage_vih; }},
      {"voltage_ref", [](const DEVPARMS& p) { return p.voltage_ref; }},
      {"reserved1", [](const DEVPARMS& p) { return p.reserved1; }},
      {"reserved2", [](const DEVPARMS& p) { return p.reserved2; }},
      {"reserved3", [](const DEVPARMS& p) { return p.reserved3; }},
      {"reserved4", [](const DEVPARMS& p) { return p.reserved4; }},
      {"voltage_vcc_high", [](const DEVPARMS& p) { return p.voltage_vcc_high; }},
      {"voltage_vpp_high", [](const DEVPARMS& p) { return p.voltage_vpp_high; }},
      {"voltage_vih_high", [](const DEVPARMS& p) { return p.voltage_vih_high; }},
      {"voltage_vcc_low", [](const DEVPARMS& p) { return p.voltage_vcc_low; }},
      {"voltage_vpp_low", [](const DEVPARMS& p) { return p.voltage_vpp_low; }},
      {"voltage_vih_low", [](const DEVPARMS& p) { return p.voltage_vih_low; }},
      {"voltage_vcc_prog", [](const DEVPARMS& p) { return p.voltage_vcc_prog; }},
      {"voltage_vpp_prog", [](const DEVPARMS& p) { return p.voltage_vpp_prog; }},
      {"voltage_vih_prog", [](const DEVPARMS& p) { return p.voltage_vih_prog; }},
  };
  for (size_t i = 0; i < keys.size(); ++i) host.SettingSet(std::string("SFSPCFY: ") + keys[i].name, 1000 + i);
  fa.Initialize();
  for (size_t i = 0; i < keys.size(); ++i) EXPECT_EQ(keys[i].get(parms), 1000 + i) << keys[i].name;

  std::vector<std::string> read;
  for (const auto& c : host.Calls("SFValueGet")) {
    if (c.text.rfind("SFSPCFY: ", 0) == 0) read.push_back(c.text);
  }
  ASSERT_EQ(read.size(), keys.size());
  for (size_t i = 0; i < keys.size(); ++i) EXPECT_EQ(read[i], std::string("SFSPCFY: ") + keys[i].name);
}

TEST_F(AlgClassesTest, NoOverrideLeavesTheRecordAndPostsNoFinding) {
  PlainFlashAlg fa(&parms);
  fa.ProgApiPtrSet(&host);
  host.SettingSet("SFSPCFY: device_id", std::string("text, not a number"));
  fa.Initialize();
  EXPECT_EQ(parms.device_id, 0xAC);
  EXPECT_THAT(host.EventLog(), ElementsAre("FlashAlg:Initialize()\n"));
}

TEST_F(AlgClassesTest, PowerUpAndDownOfTheRootDriveTheRecordVoltages) {
  struct Root : QZAlgorithm {
    using QZAlgorithm::QZAlgorithm;
  } root(&parms, nullptr, AlgorithmTypes::ALGO_ROOT, PROG_API_BASIC);
  root.ProgApiPtrSet(&host);
  root.PowerUp();
  root.PowerDown();
  std::vector<std::string> seq;
  for (const auto& c : host.Calls()) {
    seq.push_back(c.name + "(" + std::to_string(c.args.at(0)) + "," + std::to_string(c.args.at(1)) + ")");
  }
  EXPECT_THAT(
      seq, ElementsAre("VccSet(180,1)", "VppSet(800,1)", "VihSet(170,1)", "VccSet(0,1)", "VppSet(0,1)", "VihSet(0,1)"));
}

// ---- the defaults ----

struct DefaultCase {
  const char* what;
  std::function<int(Leaf64&)> call;
  const char* file;
  int result;
};

TEST_F(AlgClassesTest, DefaultsRaise33NamingTheirHeader) {
  const char* kFA = "SW\\SRC\\include\\FlashAlg";
  const char* kFA64 = "SW\\SRC\\include\\FlashAlg64";
  ImagePageInfo ipi{};
  const std::vector<DefaultCase> cases = {
      {"Program()", [](Leaf64& a) { return a.Program(); }, kFA, OP_NOT_SUPPORTED},
      {"Verify()", [](Leaf64& a) { return a.Verify(); }, kFA, OP_NOT_SUPPORTED},
      {"Read()", [](Leaf64& a) { return a.Read(); }, kFA, OP_NOT_SUPPORTED},
      {"Program(ipi)", [&](Leaf64& a) { return a.Program(ipi); }, kFA64, OP_NOT_SUPPORTED},
      {"Read(ipi)", [&](Leaf64& a) { return a.Read(ipi); }, kFA64, OP_NOT_SUPPORTED},
      {"ReadSecProt", [](Leaf64& a) { return a.ReadSecProt(); }, kFA64, OP_NOT_SUPPORTED},
      {"Erase", [](Leaf64& a) { return a.Erase(); }, kFA64, OP_NOT_SUPPORTED},
      {"IDCheck", [](Leaf64& a) { return a.IDCheck() ? 1 : 0; }, kFA64, 0},
      {"EraseBlock", [](Leaf64& a) { return a.EraseBlock(3); }, kFA64, 0},
      {"Op2", [](Leaf64& a) { return a.Op2(nullptr, 0); }, kFA64, 0},
      {"PowerUp",
       [](Leaf64& a) {
         a.PowerUp();
         return -1;
       },
       kFA64, -1},
      // Through the host's view of the object: the FlashAlg table.
      {"FlashAlg&.Protect", [](Leaf64& a) { return static_cast<FlashAlg&>(a).Protect(); }, kFA64, OP_NOT_SUPPORTED},
  };
  frametest::ReturningHost rhost;
  int dtors = 0;
  Leaf64 alg(&parms, AlgorithmTypes::ALGO_NAND, &dtors);
  alg.ProgApiPtrSet(&rhost);
  for (const DefaultCase& c : cases) {
    rhost.raised.clear();
    EXPECT_EQ(c.call(alg), c.result) << c.what;
    ASSERT_EQ(rhost.raised.size(), 1u) << c.what;
    EXPECT_EQ(rhost.raised[0].code, 33u) << c.what;
    EXPECT_EQ(rhost.raised[0].file, c.file) << c.what;
    EXPECT_EQ(rhost.raised[0].text, "(null)") << c.what;
  }

  PlainFlashAlg fa(&parms);
  fa.ProgApiPtrSet(&rhost);
  rhost.raised.clear();
  fa.PowerDown();
  ASSERT_EQ(rhost.raised.size(), 1u);
  EXPECT_EQ(rhost.raised[0].file, kFA);
}

TEST_F(AlgClassesTest, DefaultsWithoutHostOnlyFail) {
  int dtors = 0;
  Leaf64 alg(&parms, AlgorithmTypes::ALGO_NAND, &dtors);
  EXPECT_EQ(alg.BlankCheck(), OP_NOT_SUPPORTED);
  EXPECT_FALSE(alg.IDCheck());
}

TEST_F(AlgClassesTest, IsSupportedOnTheBase) {
  int dtors = 0;
  Leaf64 alg(&parms, AlgorithmTypes::ALGO_NAND, &dtors);
  void* p = &dtors;
  EXPECT_FALSE(alg.IsSupported(AlgorithmTypes::ALG_SUPPORT_RUSHGATE, &p));
  EXPECT_EQ(p, nullptr);
  EXPECT_TRUE(alg.IsSupported(AlgorithmTypes::ALG_SUPPORT_IMAGE_PAGING, nullptr));
}

// ---- destruction ----

TEST_F(AlgClassesTest, DestructLeavesRootFlashAndUnknownTypesAlone) {
  PlainFlashAlg fa(&parms);
  sim::kernel::DebugClear();
  QZAlgorithm::AlgorithmDestruct(&fa);
  QZAlgorithm::AlgorithmDestruct(nullptr);
  EXPECT_EQ(fa.AlgoTypeGet(), AlgorithmTypes::ALGO_FLASH);  // still alive

  for (uint32_t type : {0u, 1u, 7u, 11u}) {
    int dtors = 0;
    Leaf64 alg(&parms, static_cast<AlgorithmTypes::ALGO_TYPE_E>(type), &dtors);
    QZAlgorithm::AlgorithmDestruct(&alg);
    EXPECT_EQ(dtors, 0) << type;
  }
  EXPECT_EQ(sim::kernel::DebugOutput().find("QZAlg Destruct"), std::string::npos);
}

TEST_F(AlgClassesTest, DestructOfAHeapPlacedObjectRunsItsDestructorAndFreesTheBlock) {
  void* below = theLM_Phapi.AlignedBufGet(64);  // a block that must survive
  int dtors = 0;
  void* mem = theLM_Phapi.AlignedBufGet(sizeof(Leaf64));
  auto* alg = new (mem) Leaf64(&parms, AlgorithmTypes::ALGO_NAND, &dtors);
  alg->MarkInAlignedHeap();
  ASSERT_EQ(LM_Phapi::pPSCurPtrNum, 2);
  sim::kernel::DebugClear();

  QZAlgorithm::AlgorithmDestruct(alg);  // the host's pointer is the QZAlgorithm part
  EXPECT_EQ(dtors, 1);
  EXPECT_EQ(LM_Phapi::pPSCurPtrNum, 1);
  EXPECT_EQ(sim::kernel::DebugOutput(), "QZAlg Destruct: manual delete from LM_Phapi buffer\n");
  EXPECT_EQ(theLM_Phapi.AlignedBufGet(16), mem);
  (void)below;
}

TEST_F(AlgClassesTest, DestructDeletesOtherOwnedTypes) {
  for (auto type : {AlgorithmTypes::ALGO_TYPE3, AlgorithmTypes::ALGO_TYPE4, AlgorithmTypes::ALGO_NAND,
                    AlgorithmTypes::ALGO_TYPE6, AlgorithmTypes::ALGO_TYPE8, AlgorithmTypes::ALGO_TYPE10}) {
    int dtors = 0;
    Leaf64* alg = new Leaf64(&parms, type, &dtors);  // from the runtime heap; the test's leak check is ASan
    QZAlgorithm::AlgorithmDestruct(static_cast<FlashAlg*>(alg));
    EXPECT_EQ(dtors, 1) << type;
    EXPECT_EQ(LM_Phapi::pPSCurPtrNum, 0) << type;
  }
}

}  // namespace
