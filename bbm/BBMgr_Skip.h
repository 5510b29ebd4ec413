// Scheme 1: each socket's logical blocks on its good blocks in order, and
// the base of the skip-style schemes.
#pragma once
#include "bbm/BadBlockMgr.h"

class BBMgr_Skip : public BadBlockMgr {
 public:
  BBMgr_Skip(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max, uint32_t page_size,
             uint32_t spare_size, FlashProgAPI* flashapi_p, uint8_t data_width, uint32_t die_addr_start,
             uint32_t die_data_start, uint32_t die_addr_end, uint32_t die_data_end, uint32_t dev_data_max,
             uint32_t bb_mark_offset);
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

  void BlockNumTranslate(uint32_t log, uint32_t* phys) override;  // start 0
  uint32_t NumBlocksProgGet() override;
  uint32_t NumBlocksReadGet() override;
  ~BBMgr_Skip() override;
  // First slot after the base's: the skip rule from `start`; error 40 when a
  // result leaves the device on any DUT, active or not.
  virtual void BlockNumTranslate(uint32_t log, uint32_t* phys, uint32_t start);
};
