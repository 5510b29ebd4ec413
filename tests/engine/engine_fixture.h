// The engine on the simulated programmer: a rig (board, four parts, host),
// the device unit's records copied per test (the "SFSPCFY: " overrides write
// into them), and a StdNand object in the aligned heap.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/stdnand.h"
#include "frame/LM_Phapi.h"
#include "frame/MCX_MX30UF4G28AB_BGA63.h"
#include "probe_scheme.h"
#include "tests/support/host_error.h"
#include "sim/kernel/SimKernel.h"
#include "sim/rig/Rig.h"

namespace enginetest {

namespace dev = MCX_MX30UF4G28AB_BGA63;
using Op = AlgorithmTypes::DEV_OP_E;

// The host-service layer in its load-time state.
inline void ResetFrameServices() { LM_Phapi::LoadStateRestore(); }

using testsupport::HostErrorOf;

inline bool Contains(const std::vector<std::string>& lines, const std::string& text) {
  return std::any_of(lines.begin(), lines.end(),
                     [&](const std::string& l) { return l.find(text) != std::string::npos; });
}

class EngineTest : public ::testing::Test {
 protected:
  void TearDown() override {
    Destroy();
    if (rig) {
      EXPECT_EQ(rig->Faults(), "");
    }
    rig.reset();
    ProbeReset();
  }

  // The rig and the engine object, not yet initialised. `geometry` may shrink
  // the device record for scans that read whole pages of every block.
  void Make(const sim::RigConfig& cfg = sim::RigConfig(), uint32_t schemeId = 1) {
    ResetFrameServices();
    ProbeReset();
    sim::kernel::DebugClear();
    rig.reset();  // one rig owns the bus at a time
    rig.reset(new sim::Rig(cfg));
    host().SettingSet("Bad block handling type", schemeId);
    parms = dev::devParms;
    std::memcpy(pins, dev::devPins, sizeof pins);
    std::memcpy(sectors, dev::devSectors, sizeof sectors);
    nandp = dev::nandParams;
    if (smallDevice) {
      nandp.blocks = nandp.image_blocks = 64;
      nandp.blk_bad_max = 8;
    }
    nand = StdNand::CreateObj(&parms, pins, sectors, &nandp, 0, 0, 0, 0, 0, false);
    ASSERT_NE(nand, nullptr);
    nand->ProgApiPtrSet(&host());
  }
  void MakeAndInit(const sim::RigConfig& cfg = sim::RigConfig(), uint32_t schemeId = 1) {
    Make(cfg, schemeId);
    nand->Initialize();
  }
  void MakeAndPowerUp(const sim::RigConfig& cfg = sim::RigConfig(), uint32_t schemeId = 1) {
    MakeAndInit(cfg, schemeId);
    nand->PowerUp();
  }

  // Releases the object as signal 4 does; everything must come back.
  void Destroy() {
    if (nand == nullptr) return;
    QZAlgorithm::AlgorithmDestruct(nand);
    nand = nullptr;
    EXPECT_EQ(LM_Phapi::pPSCurPtrNum, 0) << "aligned heap blocks left";
    EXPECT_EQ(host().MemLiveCount(), 0u) << "host memory left";
  }

  sim::SimHost& host() { return rig->Host(); }
  sim::SimNand& part(unsigned dut) { return rig->Nand(dut); }

  // Event-log lines and reports after the last Mark().
  void Mark() {
    eventMark = host().EventLog().size();
    reportMark = host().MisCompares().size();
  }
  std::vector<std::string> Events() const {
    auto all = rig->Host().EventLog();
    return std::vector<std::string>(all.begin() + static_cast<long>(eventMark), all.end());
  }
  std::vector<sim::MisCompareRecord> Reports() const {
    auto all = rig->Host().MisCompares();
    return std::vector<sim::MisCompareRecord>(all.begin() + static_cast<long>(reportMark), all.end());
  }
  // Blocks each part erased, in order.
  std::vector<uint32_t> Erased(unsigned dut) const {
    std::vector<uint32_t> out;
    for (const auto& op : rig->Nand(dut).Ops())
      if (op.kind == sim::NandOp::kErase) out.push_back(op.row / sim::SimNand::kPagesPerBlock);
    return out;
  }
  // Deselects every block of the host's erase map except `keep`.
  void EraseOnly(const std::vector<uint32_t>& keep) {
    for (uint32_t b = 0; b < 4096; ++b)
      if (std::find(keep.begin(), keep.end(), b) == keep.end()) host().SectorSelectSet(SECTOR_MAP_ERASE, b, 0);
    host().SectorMapCommit();
  }

  std::unique_ptr<sim::Rig> rig;
  DEVPARMS parms{};
  DEVPINS pins[dev::kPinCount]{};
  DEVSECTORS sectors[dev::kSectorCount]{};
  StdNandParamsPins nandp{};
  bool smallDevice = false;
  StdNand* nand = nullptr;
  size_t eventMark = 0;
  size_t reportMark = 0;
};

}  // namespace enginetest
