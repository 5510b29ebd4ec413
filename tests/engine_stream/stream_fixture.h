// The engine on the simulated programmer with the host's image stream: a rig
// (streamed FPGA by default), the device unit's records shrunk to 64 blocks
// so that set-up scans stay short, and windows over a shared test image.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/stdnand.h"
#include "frame/LM_Phapi.h"
#include "frame/MCX_MX30UF4G28AB_BGA63.h"
#include "sim/kernel/SimKernel.h"
#include "sim/rig/Rig.h"
#include "stream_scheme.h"
#include "tests/support/host_error.h"

namespace streamtest {

namespace dev = MCX_MX30UF4G28AB_BGA63;

constexpr uint32_t kPageBytes = 2112;
constexpr uint32_t kPages = 64;
constexpr uint32_t kBlockBytes = kPageBytes * kPages;
constexpr uint32_t kDeviceBlocks = 64;  // the shrunk record; Skip programs 64 - 8 of them
constexpr uint32_t kImageBlocks = 60;
constexpr uint8_t kNotImage = 0x5A;  // what a streamed window holds instead of the image

using testsupport::HostErrorOf;

inline bool Contains(const std::vector<std::string>& lines, const std::string& text) {
  return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l == text; });
}

// Pseudo-random pages whose bad-block mark byte (spare byte 0) is left
// erased, so the image never looks like it marks a block bad.
inline const std::vector<uint8_t>& TestImage() {
  static const std::vector<uint8_t> image = [] {
    std::vector<uint8_t> v(static_cast<size_t>(kImageBlocks) * kBlockBytes);
    uint32_t x = 12345;
    for (auto& b : v) {
      x = x * 1103515245u + 12345u;
      b = static_cast<uint8_t>(x >> 16);
    }
    for (size_t p = 0; p < v.size() / kPageBytes; ++p) v[p * kPageBytes + 2048] = 0xFF;
    return v;
  }();
  return image;
}

inline std::vector<uint8_t> ImagePage(uint32_t blk, uint32_t page) {
  const auto& img = TestImage();
  const size_t off = (static_cast<size_t>(blk) * kPages + page) * kPageBytes;
  return std::vector<uint8_t>(img.begin() + static_cast<long>(off), img.begin() + static_cast<long>(off + kPageBytes));
}

// A window of the host's over image blocks first .. first + count - 1.
struct Window {
  std::vector<uint8_t> buf;
  ImagePageInfo info;
};

// Streamed windows hold a pattern that is not the image: what reaches the
// parts must have come through the stream.
inline std::unique_ptr<Window> MakeWindow(uint32_t first, uint32_t count, bool stream, bool imageInWindow = false) {
  std::unique_ptr<Window> w(new Window);
  const size_t off = static_cast<size_t>(first) * kBlockBytes;
  const size_t bytes = static_cast<size_t>(count) * kBlockBytes;
  if (stream && !imageInWindow) {
    w->buf.assign(bytes, kNotImage);
  } else {
    w->buf.assign(TestImage().begin() + static_cast<long>(off), TestImage().begin() + static_cast<long>(off + bytes));
  }
  std::memset(&w->info, 0, sizeof w->info);
  w->info.beg_data_p = w->buf.data();
  w->info.end_data_p = w->buf.data() + bytes - 1;
  w->info.beg_addr = static_cast<uint32_t>(off);
  w->info.beg_sector = first;
  w->info.num_sectors = count;
  w->info.xfer_mode = stream ? ImagePageInfo::XFER_MODE_STREAM : ImagePageInfo::XFER_MODE_BUFFER;
  w->info.stream_pos = ImagePageInfo::STREAM_POS_NONE;
  return w;
}

// DUT 0 has block 2 bad, DUT 1 blocks 1 and 5, DUT 3 block 3; DUT 2 none.
inline sim::RigConfig StreamedRig(const sim::BoardConfig& board = sim::RigConfig::FpgaStreamed()) {
  sim::RigConfig cfg;
  cfg.board = board;
  cfg.factoryBad[0] = {2};
  cfg.factoryBad[1] = {1, 5};
  cfg.factoryBad[3] = {3};
  return cfg;
}

class StreamTest : public ::testing::Test {
 protected:
  void TearDown() override {
    Finish();
    StreamSchemeReset();
  }

  // Rig, engine initialised with `settings`, parts powered up and scanned.
  void Start(uint32_t schemeId = 1, const sim::RigConfig& cfg = StreamedRig(),
             const std::map<std::string, uint32_t>& settings = {}) {
    LM_Phapi::LoadStateRestore();
    sim::kernel::DebugClear();
    rig.reset(new sim::Rig(cfg));
    host().SettingSet("Bad block handling type", schemeId);
    for (const auto& kv : settings) host().SettingSet(kv.first, kv.second);
    host().ImageSet(TestImage());
    parms = dev::devParms;
    std::memcpy(pins, dev::devPins, sizeof pins);
    std::memcpy(sectors, dev::devSectors, sizeof sectors);
    nandp = dev::nandParams;
    nandp.blocks = nandp.image_blocks = kDeviceBlocks;
    nandp.blk_bad_max = 8;
    nand = StdNand::CreateObj(&parms, pins, sectors, &nandp, 0, 0, 0, 0, 0, false);
    ASSERT_NE(nand, nullptr);
    nand->ProgApiPtrSet(&host());
    nand->Initialize();
    nand->PowerUp();
    ASSERT_EQ(rig->Faults(), "");
  }

  // Releases the engine as signal 4 does and checks that the stand-ins saw
  // nothing wrong and that every host block came back.
  void Finish() {
    if (nand != nullptr) {
      QZAlgorithm::AlgorithmDestruct(nand);
      nand = nullptr;
      EXPECT_EQ(LM_Phapi::pPSCurPtrNum, 0) << "aligned heap blocks left";
      EXPECT_EQ(host().MemLiveCount(), 0u) << "host memory left";
    }
    if (rig) {
      EXPECT_EQ(rig->Faults(), "");
    }
    rig.reset();
  }

  sim::SimHost& host() { return rig->Host(); }
  sim::SimBoard& board() { return rig->Board(); }
  sim::SimNand& part(unsigned dut) { return rig->Nand(dut); }

  // Every page of the first `blocks` physical blocks of each part.
  std::vector<std::vector<uint8_t>> Parts(uint32_t blocks) {
    std::vector<std::vector<uint8_t>> out(4);
    for (unsigned d = 0; d < 4; ++d)
      for (uint32_t b = 0; b < blocks; ++b)
        for (uint32_t p = 0; p < kPages; ++p) {
          const auto page = part(d).RawPage(b, p);
          out[d].insert(out[d].end(), page.begin(), page.end());
        }
    return out;
  }
  uint32_t Programs(unsigned dut) const {
    uint32_t n = 0;
    for (const auto& op : rig->Nand(dut).Ops()) n += op.kind == sim::NandOp::kProgram ? 1 : 0;
    return n;
  }
  std::vector<uint64_t> Seeks() const {
    std::vector<uint64_t> out;
    for (const auto& c : rig->Host().Calls("MassStorageCtl"))
      if (c.args[0] == MSCTL_SEEK) out.push_back(c.args[1]);
    return out;
  }

  std::unique_ptr<sim::Rig> rig;
  DEVPARMS parms{};
  DEVPINS pins[dev::kPinCount]{};
  DEVSECTORS sectors[dev::kSectorCount]{};
  StdNandParamsPins nandp{};
  StdNand* nand = nullptr;
};

}  // namespace streamtest
