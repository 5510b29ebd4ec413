// Scheme 212 "FlashFX Pro 4.1 with OMAP": scheme 76 whose header (BMP) pages
// carry 0x00 at spare byte 3, and which answers the on-chip ECC state per
// block: off for the first "OMAP ECC Block Cnt" blocks, on after them.
#pragma once
#include "bbm/ffs/BBMgr_Datalight_v3.h"

class BBMgrDatalight_v41_OMAP : public BBMgrDatalight_v3 {
 public:
  explicit BBMgrDatalight_v41_OMAP(const BB_SCHEME_PARAMS& p)
      : BBMgrDatalight_v3(p, BBM_SRC_FILE("BBMgr_Datalight_v41_OMAP")) {}
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return New<BBMgrDatalight_v41_OMAP>(p); }
  ~BBMgrDatalight_v41_OMAP() override = default;

  int Initialize() override;
  void PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t** ptr, ImagePageInfo& ipi) override;
  bool BadBlocksReadNotify() override { return BBMgrDatalight_v3::BadBlocksReadNotify(); }
  int QueryExpOnChipECCState(int blk) override;

  uint32_t m_omap_ecc_blocks = 4;
  uint16_t m_omap_ecc_pos = 2;
};
