// Scheme 0: the image block for block, bad blocks ignored.
#pragma once
#include "bbm/BadBlockMgr.h"

class BBMgr_None : public BadBlockMgr {
 public:
  BBMgr_None(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max, uint32_t page_size,
             uint32_t spare_size, FlashProgAPI* flashapi_p, uint8_t data_width, uint32_t die_addr_start,
             uint32_t die_data_start, uint32_t die_addr_end, uint32_t die_data_end, uint32_t dev_data_max,
             uint32_t bb_mark_offset);
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

  void BlockNumTranslate(uint32_t log, uint32_t* phys) override;
  uint32_t NumBlocksProgGet() override;
  uint32_t NumBlocksReadGet() override;
  bool BadBlocksReadNotify() override;
  ~BBMgr_None() override;
};
