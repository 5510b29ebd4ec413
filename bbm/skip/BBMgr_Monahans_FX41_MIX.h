// Scheme 236 "Monahans_FX41_MIX": the front M blocks ("MONFX41_MIX: Monahans
// blocks", default 6) relocated by scheme 108 into its pool of R blocks at the
// top ("MON: Number of Reserved blocks"), the blocks between them a FlashFX
// Pro 4.1 volume of scheme 210, whose two header pages carry the
// Fx41HeaderStamp. Both are built by id and driven through
// bbm/core/CompositeRouter.h.
#pragma once
#include "bbm/BadBlockMgr.h"
#include "bbm/core/CompositeRouter.h"

class BBMgr_Monahans_FX41_MIX : public BadBlockMgr {
 public:
  explicit BBMgr_Monahans_FX41_MIX(const BB_SCHEME_PARAMS& p);
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return New<BBMgr_Monahans_FX41_MIX>(p); }
  // Another registered scheme, by its id.
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p, int id);
  ~BBMgr_Monahans_FX41_MIX() override;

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
  bool BadBlocksReadNotify() override { return m_router.ReadNotify(*this); }
  int QueryExpOnChipECCState(int blk) override { return static_cast<uint32_t>(blk) < m_MonBlocks ? 0 : 15; }

  const bbmcore::CompositeRouter& Router() const { return m_router; }

  uint32_t m_MonBlocks = 6;  // M
  uint32_t m_Reserved = 5;   // R

 private:
  bbmcore::CompositeRouter m_router;
};
