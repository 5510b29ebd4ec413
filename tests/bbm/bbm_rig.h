// Host, board and host-service layer around a scheme under test.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "bbm/BadBlockMgr.h"
#include "frame/LM_Phapi.h"
#include "tests/support/host_check.h"
#include "tests/support/host_error.h"
#include "sim/board/SimBoard.h"
#include "sim/host/SimHost.h"
#include "sim/kernel/SimKernel.h"

namespace bbmtest {

// This part: 4,096 blocks of 64 pages, 2,048 + 64 bytes, x8, 80 bad blocks at most.
inline BadBlockMgr::BB_SCHEME_PARAMS PartParams(FlashProgAPI* host) {
  BadBlockMgr::BB_SCHEME_PARAMS p{};
  p.dev_blocks = 4096;
  p.img_blocks = 4096;
  p.pages_per_blk = 64;
  p.blk_bad_max = 80;
  p.page_size = 2048;
  p.spare_size = 64;
  p.flashapi_p = host;
  p.data_width = 8;
  return p;
}

using testsupport::HostErrorOf;

class Rig : public ::testing::Test {
 protected:
  Rig() : m_scoped(board) {
    theLM_Phapi.LMRegisterAPI(&host);
    board.ActiveMaskSet(0xF);
    params = PartParams(&host);
    m_heapBlocks = LM_Phapi::pPSCurPtrNum;
    sim::kernel::DebugClear();
  }
  ~Rig() override {
    for (auto it = m_built.rbegin(); it != m_built.rend(); ++it) (*it)->DeleteObj();
    EXPECT_EQ(LM_Phapi::pPSCurPtrNum, m_heapBlocks) << "scheme objects left in the aligned heap";
  }

  // Selects `id`, constructs it through the registry and brings it to the
  // state after a device set-up's NewDevicesNotify.
  BadBlockMgr* Build(uint32_t id) {
    host.SettingSet("Bad block handling type", id);
    BadBlockMgr* s = BadBlockMgr::Construct(&params, nullptr);
    EXPECT_NE(s, nullptr);
    if (s == nullptr) return nullptr;
    m_built.push_back(s);
    s->Initialize();
    s->NewDevicesNotify();
    return s;
  }
  // Hands the scan result to the scheme as the engine does: ascending
  // blocks, one call per block with its DUT mask.
  static void Report(BadBlockMgr* s, const std::vector<std::vector<uint32_t>>& badPerDut) {
    std::vector<uint8_t> mask(4096, 0);
    for (size_t d = 0; d < badPerDut.size(); ++d) {
      for (uint32_t b : badPerDut[d]) mask.at(b) |= static_cast<uint8_t>(1u << d);
    }
    for (uint32_t b = 0; b < mask.size(); ++b) {
      if (mask[b] != 0) {
        EXPECT_EQ(s->ReportBadBlock(mask[b], b), 0);
      }
    }
  }
  // Ends the job of `s`: the next Build starts on four sockets again.
  void Release(BadBlockMgr* s) {
    ASSERT_FALSE(m_built.empty());
    ASSERT_EQ(m_built.back(), s);
    m_built.pop_back();
    s->DeleteObj();
    board.ActiveMaskSet(0xF);
  }

  // Event-log lines and failure reports since the last Mark().
  void Mark() {
    m_eventMark = host.EventLog().size();
    m_reportMark = host.MisCompares().size();
  }
  std::vector<std::string> Events() const {
    std::vector<std::string> all = host.EventLog();
    return std::vector<std::string>(all.begin() + static_cast<long>(m_eventMark), all.end());
  }
  std::vector<sim::MisCompareRecord> Reports() const {
    std::vector<sim::MisCompareRecord> all = host.MisCompares();
    return std::vector<sim::MisCompareRecord>(all.begin() + static_cast<long>(m_reportMark), all.end());
  }

  testsupport::StrictHost host;
  sim::SimBoard board;
  BadBlockMgr::BB_SCHEME_PARAMS params{};

 private:
  sim::SimBoard::Scoped m_scoped;
  std::vector<BadBlockMgr*> m_built;
  int m_heapBlocks = 0;
  size_t m_eventMark = 0;
  size_t m_reportMark = 0;
};

}  // namespace bbmtest
