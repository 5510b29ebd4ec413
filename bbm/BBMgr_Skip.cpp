// Scheme 1 "Skip Bad Blocks": each socket's logical blocks land on its good
// blocks in order.
#include "bbm/BBMgr_Skip.h"

#include <algorithm>

#include "platform/kernel.h"

namespace {
const char* const kFile = BBM_SRC_FILE("BBMgr_Skip");
}

BBMgr_Skip::BBMgr_Skip(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
                       uint32_t page_size, uint32_t spare_size, FlashProgAPI* flashapi_p, uint8_t data_width,
                       uint32_t die_addr_start, uint32_t die_data_start, uint32_t die_addr_end, uint32_t die_data_end,
                       uint32_t dev_data_max, uint32_t bb_mark_offset)
    : BadBlockMgr(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_size, flashapi_p, data_width,
                  die_addr_start, die_data_start, die_addr_end, die_data_end, dev_data_max, bb_mark_offset) {}

BadBlockMgr* BBMgr_Skip::Construct(BB_SCHEME_PARAMS* p) {
  return new (ALIGNED_BUF_PHAPI) BBMgr_Skip(
      p->dev_blocks, p->img_blocks, p->pages_per_blk, p->blk_bad_max, p->page_size, p->spare_size, p->flashapi_p,
      p->data_width, p->die_addr_start, p->die_data_start, p->die_addr_end, p->die_data_end, p->dev_data_max, 0);
}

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

// Unsigned on purpose: a limit above the device leaves the image count, and
// the translation then stops at the device's end.
uint32_t BBMgr_Skip::NumBlocksProgGet() { return std::min(m_img_blocks, m_dev_blocks - m_blk_bad_max); }

uint32_t BBMgr_Skip::NumBlocksReadGet() { return NumBlocksProgGet(); }

BBM_REGISTER_SCHEME(1, "BBMgr_Skip", BBMgr_Skip::Construct)
