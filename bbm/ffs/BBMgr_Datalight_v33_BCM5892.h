// Scheme 208 "FlashFX Pro 3.3 with BCM5892": scheme 206 whose header pages
// also carry the BcmSpareTag (bbm/format/BcmSpareTag.h): the tag, the
// NANDCalcSwEcc code of each 512-byte chunk from spare byte "ECC store from"
// (default 32, or 8 on 512-byte pages) and the code of the tag behind them,
// stamped in the target's byte order. A position whose tag code would pass
// the spare is refused with a warning and the default kept.
#pragma once
#include "bbm/ffs/BBMgr_Datalight_v33.h"

class BBMgrDatalight_v33_BCM5892 : public BBMgrDatalight_v33 {
 public:
  explicit BBMgrDatalight_v33_BCM5892(const BB_SCHEME_PARAMS& p)
      : BBMgrDatalight_v33(p, BBM_SRC_FILE("BBMgr_Datalight_v33_BCM5892")) {}
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return New<BBMgrDatalight_v33_BCM5892>(p); }
  ~BBMgrDatalight_v33_BCM5892() override = default;

  int Initialize() override;
  void PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t** ptr, ImagePageInfo& ipi) override;
  bool BadBlocksReadNotify() override { return BBMgrDatalight_v33::BadBlocksReadNotify(); }

  uint16_t m_ecc_store_from = 32;
};
