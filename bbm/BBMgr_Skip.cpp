// Scheme 1 "Skip Bad Blocks": each socket's logical blocks land on its good
// blocks in order.
#include "bbm/BBMgr_Skip.h"

#include <algorithm>

#include "bbm/core/FitCheck.h"
#include "bbm/core/SkipRule.h"
#include "platform/kernel.h"

namespace {
const char* const kFile = BBM_SRC_FILE("BBMgr_Skip");
}

BBMgr_Skip::BBMgr_Skip(const BB_SCHEME_PARAMS& p, const char* unitFile) : BadBlockMgr(p, unitFile) {}

BBMgr_Skip::~BBMgr_Skip() { platform::kernel::DebugPrintf("BBMgr_Skip: dtor\n"); }

void BBMgr_Skip::BlockNumTranslate(uint32_t log, uint32_t* phys) { BlockNumTranslate(log, phys, 0); }

void BBMgr_Skip::BlockNumTranslate(uint32_t log, uint32_t* phys, uint32_t start) {
  for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) {
    const uint64_t p = SkipTranslate(i, log, start);
    phys[i] = static_cast<uint32_t>(p);
    if (p >= m_dev_blocks) {
      m_flashapi_p->ErrorThrow(TC_ADDR_RANGE, __LINE__, kFile, nullptr);
      return;
    }
  }
}

void BBMgr_Skip::ActiveSocketsTranslate(uint32_t log, uint32_t* phys, uint32_t start) {
  bbmcore::SkipRuleTranslate(*this, bbmcore::kSkipActiveDuts, log, phys, start);
}

bool BBMgr_Skip::FailShortSockets() {
  return bbmcore::FailUnfitSockets(*this, NumBlocksProgGet(), 0, "Not enough good blocks on Skt%d: %d needed, %d good",
                                   bbmcore::FitCount::kThroughHighest);
}

// Unsigned on purpose: a limit above the device leaves the image count, and
// the translation then stops at the device's end.
uint32_t BBMgr_Skip::NumBlocksProgGet() { return std::min(m_img_blocks, m_dev_blocks - m_blk_bad_max); }

uint32_t BBMgr_Skip::NumBlocksReadGet() { return NumBlocksProgGet(); }

BBM_REGISTER_CLASS(1, "BBMgr_Skip", BBMgr_Skip)
