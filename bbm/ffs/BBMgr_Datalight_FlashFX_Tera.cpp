#include "bbm/ffs/BBMgr_Datalight_FlashFX_Tera.h"

int BBMgr_Datalight_FlashFX_Tera::Initialize() {
  m_fx.Configure(*this, {20, 1, true}, __LINE__);
  if (!m_flashapi_p->SFValueGet("ECC store from", &m_ECCStoreFrom_Byte))
    ErrorF(TC_NO_MEMORY, __LINE__, "<<ECC store from>> missed, check Database !!!");
  // The two page sizes the tag has a form for, with room for its fixed code.
  const uint32_t main = m_mainarea_sz_bytes;
  if (ffx::BcmTagBytes(main) == 0 || m_spare_sz_bytes < (main == 512 ? 13u : 46u))
    ErrorF(TC_NO_MEMORY, __LINE__, nullptr);
  // Every chunk code inside the spare.
  if (ffx::BcmStampEnd(main, m_ECCStoreFrom_Byte, ffx::BcmTagCode::kFixed) > m_spare_sz_bytes)
    ErrorF(TC_JOB_SETUP, __LINE__, "WARNNING! The value %d of [ECC store from] is invalid, max #%d allowed\n",
           static_cast<int>(m_ECCStoreFrom_Byte), static_cast<int>(m_spare_sz_bytes - 3 * (main / 512)));
  if (BadBlockMgr::Initialize() != 0) return 1;
  m_fx.Setup(*this, __LINE__);
  return 0;
}

void BBMgr_Datalight_FlashFX_Tera::PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t** ptr,
                                               ImagePageInfo& ipi) {
  m_fx.PageData(*this, blk, page, mode, ptr, ipi);
  m_fx.Tag(*this, blk, page, ptr, m_ECCStoreFrom_Byte, ffx::BcmTagCode::kFixed);
}

bool BBMgr_Datalight_FlashFX_Tera::BadBlocksReadNotify() {
  if (BadBlockMgr::BadBlocksReadNotify()) return true;
  if (m_fx.MapSockets(*this)) return true;
  return BMPBufferGenerate() != 0;
}

int BBMgr_Datalight_FlashFX_Tera::BMPBufferGenerate() {
  m_fx.BuildHeaders(*this, __LINE__);
  return 0;
}

BBM_REGISTER_CLASS(263, "BBMgr_Datalight_FlashFX_Tera", BBMgr_Datalight_FlashFX_Tera)
