// The module from start-up to destruction, as the host runs it: handshake
// through the kernel stand-in, Initialize, PowerUp, Erase and PowerDown with
// the Skip scheme on four simulated sockets, on every FPGA class.
#include <gmock/gmock.h>

#include <algorithm>

#include "engine/stdnand.h"
#include "frame/LM_Phapi.h"
#include "frame/MCX_MX30UF4G28AB_BGA63.h"
#include "sim/kernel/SimKernel.h"
#include "sim/rig/Rig.h"
#include "tools/driver/Session.h"

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// One FPGA class to run the whole session on. The name becomes the suffix of the generated test
// name, so it has to be unique in the list and use only letters, digits and underscores.
struct FpgaCase {
  const char* name;
  sim::BoardConfig board;
};

class SessionTest : public ::testing::TestWithParam<FpgaCase> {};

// Lists the erased blocks of one part in the order the erases happened. A row address counts
// pages, with 64 to a block, so row 128 is reported as block 2. Blocks at or above the given end
// are dropped.
std::vector<uint32_t> ErasedBelow(const sim::SimNand& part, uint32_t end) {
  std::vector<uint32_t> out;
  for (const auto& op : part.Ops())
    if (op.kind == sim::NandOp::kErase && op.row / 64 < end) out.push_back(op.row / 64);
  return out;
}

TEST_P(SessionTest, StartUpToDestructionWithSkipOnFourSockets) {
  sim::RigConfig cfg;
  cfg.board = GetParam().board;
  // Keys are sockets and values are blocks. Block 2 is bad in socket 0 only, blocks 3 and 900 in
  // socket 3 only, so sockets 1 and 2 show the undisturbed result.
  cfg.factoryBad[0] = {2};
  cfg.factoryBad[3] = {3, 900};
  sim::Rig rig(cfg);
  sim::SimHost& host = rig.Host();
  host.SettingSet("Bad block handling type", 1);
  // Only blocks 0 to 4 stay selected for erase. Block 900 is therefore bad but outside the job,
  // and detection still has to find it.
  for (uint32_t b = 0; b < 4096; ++b)
    if (b > 4) host.SectorSelectSet(SECTOR_MAP_ERASE, b, 0);
  host.SectorMapCommit();
  sim::kernel::DebugClear();
  {
    // The session has its own scope so that the memory and event log checks below run after it has
    // gone.
    nanddrv::Session session(host);
    std::string why;
    // Fatal on failure, because the engine pointer is dereferenced further down.
    ASSERT_TRUE(session.Start(&why)) << why;
    StdNand* nand = session.Engine();
    ASSERT_NE(nand, nullptr);
    EXPECT_EQ(LM_Phapi::m_flashapi_p, &host);

    session.Initialize();
    EXPECT_EQ(LM_Phapi::pPSCurPtrNum, 3);
    session.PowerUp();
    // Each entry holds one bit per socket: socket 0 gives 0x1 and socket 3 gives 1 << 3 = 0x8.
    EXPECT_EQ(nand->m_PrimaryBadBlockInfo_p[2], 0x1);
    EXPECT_EQ(nand->m_PrimaryBadBlockInfo_p[3], 0x8);
    EXPECT_EQ(nand->m_PrimaryBadBlockInfo_p[900], 0x8);
    EXPECT_TRUE(session.IDCheck());
    EXPECT_EQ(session.Erase(), OP_OK);
    session.PowerDown();
    EXPECT_TRUE(session.Destroy());
    EXPECT_EQ(LM_Phapi::pPSCurPtrNum, 0);
  }
  EXPECT_EQ(host.MemLiveCount(), 0u);
  EXPECT_TRUE(host.MisCompares().empty());
  EXPECT_EQ(rig.Faults(), "");
  const auto log = host.EventLog();
  EXPECT_NE(std::find(log.begin(), log.end(), "Bad blocking scheme = Skip Bad Blocks"), log.end());
  // The limit 4016 is 4096 blocks less 80, so erases in the last 80 blocks are left out of the
  // comparison. Each socket skips only its own bad block: 2 is absent here, 3 is absent for socket
  // 3, and socket 1 erases all five.
  EXPECT_THAT(ErasedBelow(rig.Nand(0), 4016), ElementsAre(0, 1, 3, 4));
  EXPECT_THAT(ErasedBelow(rig.Nand(1), 4016), ElementsAre(0, 1, 2, 3, 4));
  EXPECT_THAT(ErasedBelow(rig.Nand(3), 4016), ElementsAre(0, 1, 2, 4));
  EXPECT_THAT(sim::kernel::DebugOutput(), HasSubstr("QZAlg Destruct: manual delete from LM_Phapi buffer\n"));
  EXPECT_THAT(sim::kernel::Reset(), ::testing::IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(FpgaClasses, SessionTest,
                         ::testing::Values(FpgaCase{"Standard", sim::RigConfig::FpgaStandard()},
                                           FpgaCase{"AcceleratedF110", sim::BoardConfig{0xF110, 3, 3}},
                                           FpgaCase{"AcceleratedF111Bank0", sim::BoardConfig{0xF111, 6, 0}},
                                           FpgaCase{"AcceleratedF116", sim::RigConfig::FpgaAccelerated()},
                                           FpgaCase{"StreamedF112", sim::BoardConfig{0xF112, 2, 3}},
                                           FpgaCase{"StreamedF117", sim::RigConfig::FpgaStreamed()}),
                         [](const ::testing::TestParamInfo<FpgaCase>& i) { return std::string(i.param.name); });

TEST(SessionStartTest, ObsoleteFpgaIsAHostErrorOfInitialize) {
  sim::RigConfig cfg;
  // Revision 2 is one below the lowest revision of this FPGA that the parameterized test above
  // runs with.
  cfg.board = sim::BoardConfig{0xF110, 2, 3};
  sim::Rig rig(cfg);
  rig.Host().SettingSet("Bad block handling type", 1);
  {
    nanddrv::Session session(rig.Host());
    ASSERT_TRUE(session.Start());
    try {
      session.Initialize();
      // A non-fatal failure, so Destroy and the leak checks still run when no error is raised.
      ADD_FAILURE() << "no host error";
    } catch (const sim::HostError& e) {
      EXPECT_EQ(e.code, 32u);
      EXPECT_EQ(e.text, "obsolete FPGA revision 0x2");
    }
    // An Initialize that ended halfway must still leave an object that can be destroyed, with no
    // heap block or host memory left over.
    EXPECT_TRUE(session.Destroy());
  }
  EXPECT_EQ(LM_Phapi::pPSCurPtrNum, 0);
  EXPECT_EQ(rig.Host().MemLiveCount(), 0u);
  EXPECT_THAT(sim::kernel::Reset(), ::testing::IsEmpty());
}

// Records the constructor cannot serve leave no object behind, so the
// handshake takes its creation-failure path instead of handing out an
// engine that runs on half-set pins.
TEST(SessionStartTest, ConstructionErrorWithoutAHostCreatesNothing) {
  namespace dev = MCX_MX30UF4G28AB_BGA63;
  LM_Phapi::LoadStateRestore();
  sim::kernel::DebugClear();
  // The records are copied because the test changes the adapter and the SE pin, and the shared
  // device tables must keep their values.
  DEVPARMS parms = dev::devParms;
  DEVPINS pins[dev::kPinCount];
  std::copy(dev::devPins, dev::devPins + dev::kPinCount, pins);
  DEVSECTORS sectors[dev::kSectorCount];
  std::copy(dev::devSectors, dev::devSectors + dev::kSectorCount, sectors);
  StdNandParamsPins full = dev::nandParams;

  // The record without pins on an adapter that is not wired the legacy way.
  parms.adapter_id = 0x2512;
  StdNandParams old{};
  old.blocks = old.image_blocks = 4096;
  old.pages_per_block = 64;
  old.main_bytes = 2048;
  old.spare_bytes = 64;
  old.ale_style = 6;
  // The type of the fourth argument picks the overload for records without pins. With no host to
  // raise an error to, the failure shows as a null pointer plus a line in the debug output.
  EXPECT_EQ(StdNand::CreateObj(&parms, pins, sectors, &old, false), nullptr);
  EXPECT_THAT(sim::kernel::DebugOutput(), HasSubstr("Obsolete ctor used; please use Parameterset with Pins"));
  // The heap block taken for the attempt has to be given back, otherwise the count would stay at
  // 1.
  EXPECT_EQ(LM_Phapi::pPSCurPtrNum, 0);

  // The adapter whose SE line is pin A9 only, with another SE pin.
  parms.adapter_id = 0x2622;
  full.pin_se = 0xA8;
  EXPECT_EQ(StdNand::CreateObj(&parms, pins, sectors, &full, 0, 0, 0, 0, 0, false), nullptr);
  EXPECT_THAT(sim::kernel::DebugOutput(), HasSubstr("m_pinSE must be A9 on this socket adapter"));
  EXPECT_EQ(LM_Phapi::pPSCurPtrNum, 0);

  // The same records as they should be build the object.
  full.pin_se = 0xA9;
  // Only the SE pin differs from the refused call, and the adapter is still 0x2622, so the pin
  // alone decided the refusal.
  StdNand* nand = StdNand::CreateObj(&parms, pins, sectors, &full, 0, 0, 0, 0, 0, false);
  ASSERT_NE(nand, nullptr);
  QZAlgorithm::AlgorithmDestruct(nand);
  EXPECT_EQ(LM_Phapi::pPSCurPtrNum, 0);
}

}  // namespace
