// Scheme 0 "None": logical block n is physical block n on every socket.
#include "bbm/BBMgr_None.h"

#include <algorithm>

#include "platform/kernel.h"

namespace {
const char* const kFile = BBM_SRC_FILE("BBMgr_None");
}

BBMgr_None::BBMgr_None(const BB_SCHEME_PARAMS& p, const char* unitFile) : BadBlockMgr(p, unitFile) {
  uint32_t markOffset = 0;
  if (m_flashapi_p->SFValueGet("Bad Block Marker Offset", &markOffset) && markOffset == 1) {
    // The alternative mark position exists only on 2,048-word pages.
    if (m_page_size == 2048) {
      m_bb_mark_offset = 48;
    } else {
      m_flashapi_p->ErrorThrow(TC_JOB_SETUP, __LINE__, kFile, "Invalid setting for \"BB Marker Offset\"");
    }
  }
}

BBMgr_None::~BBMgr_None() { platform::kernel::DebugPrintf("BBMgr_None: dtor\n"); }

void BBMgr_None::BlockNumTranslate(uint32_t log, uint32_t* phys) {
  for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) phys[i] = log;
}

uint32_t BBMgr_None::NumBlocksProgGet() { return std::min(m_dev_blocks, m_img_blocks); }

uint32_t BBMgr_None::NumBlocksReadGet() { return m_img_blocks; }

// No limit, block-0 or required-area checks: every socket stays in.
bool BBMgr_None::BadBlocksReadNotify() { return false; }

BBM_REGISTER_CLASS(0, "BBMgr_None", BBMgr_None)
