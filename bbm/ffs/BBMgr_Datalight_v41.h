// Scheme 210 "Datalight FlashFX Pro 4.1": scheme 76 with a block-status byte
// and two copies of each 512-byte chunk's DclEccGenerate code in the spare of
// the two header (BMP) pages, placed in the target's byte order. Also built
// by id as a sub-scheme over a device sub-range by the composites.
#pragma once
#include "bbm/ffs/BBMgr_Datalight_v3.h"

class BBMgrDatalight_v41 : public BBMgrDatalight_v3 {
 public:
  explicit BBMgrDatalight_v41(const BB_SCHEME_PARAMS& p) : BBMgrDatalight_v3(p, BBM_SRC_FILE("BBMgr_Datalight_v41")) {}
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return New<BBMgrDatalight_v41>(p); }
  ~BBMgrDatalight_v41() override = default;

  int Initialize() override;
  void PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t** ptr, ImagePageInfo& ipi) override;
  bool BadBlocksReadNotify() override { return BBMgrDatalight_v3::BadBlocksReadNotify(); }

  uint16_t m_ecc1_pos = 12;
  uint16_t m_ecc2_pos = 8;
  uint16_t m_status_pos = 7;
  uint8_t m_hw_ecc = 0;
  uint8_t m_header_ecc = 1;

 private:
  void Stamp(uint8_t* page);
};
