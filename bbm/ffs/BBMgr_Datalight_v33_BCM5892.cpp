#include "bbm/ffs/BBMgr_Datalight_v33_BCM5892.h"

int BBMgrDatalight_v33_BCM5892::Initialize() {
  const uint32_t main = m_mainarea_sz_bytes;
  const uint16_t byDefault = main == 512 ? 8 : 32;
  // Only the two page sizes the tag has a form for, with room for the
  // default codes; refused before anything is set up.
  if (ffx::BcmTagBytes(main) == 0 || ffx::BcmStampEnd(main, byDefault, ffx::BcmTagCode::kComputed) > m_spare_sz_bytes)
    ErrorF(TC_JOB_SETUP, __LINE__, "Page size note supported yet!\n");
  if (BBMgrDatalight_v33::Initialize() != 0) return 1;
  m_ecc_store_from = byDefault;
  // The last position whose tag code still ends inside the spare.
  const uint32_t max = m_spare_sz_bytes - 3 * (main / 512) - 2;
  uint32_t v = 0;
  if (m_flashapi_p->SFValueGet("ECC store from", &v)) {
    if (v <= max)
      m_ecc_store_from = static_cast<uint16_t>(v);
    else
      EventLogF("WARNNING! The value %d of [ECC store from] is invalid, max #%d allowed\n", static_cast<int>(v),
                static_cast<int>(max));
  }
  EventLogF("ECC result store from #%d byte of spare area, 0 based.\n", m_ecc_store_from);
  return 0;
}

void BBMgrDatalight_v33_BCM5892::PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t** ptr,
                                             ImagePageInfo& ipi) {
  BBMgrDatalight_v33::PageDataGet(blk, page, mode, ptr, ipi);
  m_fx.Tag(*this, blk, page, ptr, m_ecc_store_from, ffx::BcmTagCode::kComputed);
}

BBM_REGISTER_CLASS(208, "BBMgr_Datalight_v33_BCM5892", BBMgrDatalight_v33_BCM5892)
