#include "bbm/ffs/BBMgr_Datalight_v41_OMAP.h"

int BBMgrDatalight_v41_OMAP::Initialize() {
  if (BBMgrDatalight_v3::Initialize() != 0) return 1;
  m_omap_ecc_blocks = 4;
  uint32_t v = 0;
  if (m_flashapi_p->SFValueGet("OMAP ECC Block Cnt", &v)) m_omap_ecc_blocks = v;
  m_omap_ecc_pos = 2;
  const int64_t limit = int64_t{m_spare_sz_bytes} - 3 * int64_t{m_mainarea_sz_bytes / 512};
  if (m_flashapi_p->SFValueGet("ECC store from", &v)) {
    if (int64_t{v} < limit)
      m_omap_ecc_pos = static_cast<uint16_t>(v);
    else
      EventLogF("WARNNING! The value %d of [ECC store from] is invalid, max #%d allowed\n", static_cast<int>(v),
                static_cast<int>(limit - 1));
  }
  EventLogF("OMAP ECC result store from #%d byte of spare area, 0 based.\n", m_omap_ecc_pos);
  return 0;
}

void BBMgrDatalight_v41_OMAP::PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t** ptr,
                                          ImagePageInfo& ipi) {
  BBMgrDatalight_v3::PageDataGet(blk, page, mode, ptr, ipi);
  if (blk < m_area.m_bmp_log_blk || page != 0) return;
  for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) {
    if (ptr[i] == nullptr) continue;
    BBMgr_SwapEndian(ptr[i], 0, nullptr, 0);
    ptr[i][m_mainarea_sz_bytes + 3] = 0x00;
    BBMgr_SwapEndian(ptr[i], 0, nullptr, 0);
  }
}

int BBMgrDatalight_v41_OMAP::QueryExpOnChipECCState(int blk) {
  return static_cast<uint32_t>(blk) < m_omap_ecc_blocks ? 0 : 0x0F;
}

BBM_REGISTER_CLASS(212, "BBMgr_Datalight_v41_OMAP", BBMgrDatalight_v41_OMAP)
