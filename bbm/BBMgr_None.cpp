// Scheme 0 "None": logical block n is physical block n on every socket.
#include "bbm/BBMgr_None.h"

#include <algorithm>

#include "platform/kernel.h"

namespace {
const char* const kFile = BBM_SRC_FILE("BBMgr_None");
}

BBMgr_None::BBMgr_None(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
                       uint32_t page_size, uint32_t spare_size, FlashProgAPI* flashapi_p, uint8_t data_width,
                       uint32_t die_addr_start, uint32_t die_data_start, uint32_t die_addr_end, uint32_t die_data_end,
                       uint32_t dev_data_max, uint32_t bb_mark_offset)
    : BadBlockMgr(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_size, flashapi_p, data_width,
                  die_addr_start, die_data_start, die_addr_end, die_data_end, dev_data_max, bb_mark_offset) {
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

BadBlockMgr* BBMgr_None::Construct(BB_SCHEME_PARAMS* p) {
  return new (ALIGNED_BUF_PHAPI) BBMgr_None(
      p->dev_blocks, p->img_blocks, p->pages_per_blk, p->blk_bad_max, p->page_size, p->spare_size, p->flashapi_p,
      p->data_width, p->die_addr_start, p->die_data_start, p->die_addr_end, p->die_data_end, p->dev_data_max, 0);
}

BBMgr_None::~BBMgr_None() { platform::kernel::DebugPrintf("BBMgr_None: dtor\n"); }

void BBMgr_None::BlockNumTranslate(uint32_t log, uint32_t* phys) {
  for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) phys[i] = log;
}

uint32_t BBMgr_None::NumBlocksProgGet() { return std::min(m_dev_blocks, m_img_blocks); }

uint32_t BBMgr_None::NumBlocksReadGet() { return m_img_blocks; }

// No limit, block-0 or required-area checks: every socket stays in.
bool BBMgr_None::BadBlocksReadNotify() { return false; }

BBM_REGISTER_SCHEME(0, "BBMgr_None", BBMgr_None::Construct)
