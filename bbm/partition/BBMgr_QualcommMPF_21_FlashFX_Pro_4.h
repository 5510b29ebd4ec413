// Scheme 279 "Qualcomm V2.1 FlashFXPro 4": the blocks below the last
// partition's Start served by the version 2.1 partition scheme 115, the last
// partition by the FlashFX Pro 4.1 scheme 210 (its blocks numbered from 0 at
// m_FXstartBlock), whose two header pages carry the Fx41HeaderStamp. Both
// are built by id and driven through bbm/core/CompositeRouter.h.
#pragma once
#include "bbm/BadBlockMgr.h"
#include "bbm/core/CompositeRouter.h"

class BBMgr_QualcommMPF_21_FX4 : public BadBlockMgr {
 public:
  explicit BBMgr_QualcommMPF_21_FX4(const BB_SCHEME_PARAMS& p);
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return New<BBMgr_QualcommMPF_21_FX4>(p); }
  // Another registered scheme, by its id.
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p, int id);
  ~BBMgr_QualcommMPF_21_FX4() override;

  int Initialize() override;
  void BlockNumTranslate(uint32_t log, uint32_t* phys) override;
  uint32_t NumBlocksProgGet() override;
  uint32_t NumBlocksReadGet() override { return NumBlocksProgGet(); }
  void PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t** ptr, ImagePageInfo& ipi) override;
  void PageDataGetRead(uint32_t blk, uint32_t page, uint8_t*& ptr, ImagePageInfo& ipi) override {
    BadBlockMgr::PageDataGetRead(blk, page, ptr, ipi);
  }
  int ReportBadBlock(uint16_t dutMask, uint32_t blk) override { return m_router.Report(*this, dutMask, blk); }
  void NewDevicesNotify() override { m_router.NewDevices(*this); }
  bool BadBlocksReadNotify() override;
  int QueryExpOnChipECCState(int blk) override { return 0; }

  const bbmcore::CompositeRouter& Router() const { return m_router; }

  uint32_t m_FXstartBlock = 0;
  uint32_t m_data_offset = 0;
  uint32_t m_dwDataOffsetBlks = 0;

 private:
  bbmcore::CompositeRouter m_router;  // the version 2.1 scheme in front, then FlashFX
};
