#include "bbm/ffs/BBMgr_Datalight_v3_MVECC.h"

#include "bbm/codec/HammingEcc6Byte.h"

int BBMgrDatalight_v3MVECC::Initialize() {
  m_blk_bad_max = m_dev_blocks * 24 / 1024;
  if (BadBlockMgr::Initialize() != 0) return 1;
  m_area.Setup(*this, __LINE__, false);
  m_area.PostMaxUserData(*this);
  return 0;
}

bool BBMgrDatalight_v3MVECC::BadBlocksReadNotify() {
  if (BadBlockMgr::BadBlocksReadNotify()) return true;
  return BMPBufferGenerate();
}

bool BBMgrDatalight_v3MVECC::BMPBufferGenerate() {
  const uint32_t entries = ffx::MapEntries(m_mainarea_sz_bytes);
  uint32_t* map = static_cast<uint32_t*>(m_flashapi_p->MemAlloc(4 * entries));
  if (map == nullptr) ErrorF(TC_JOB_SETUP, __LINE__, "Malloc is not successful.");
  m_area.m_map = map;
  bool stop = false;
  const ffx::BmpFields fields = m_area.Fields(*this);
  for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) {
    m_area.ClearSocket(*this, i);
    if (m_area.LimitsFail(*this, i, m_bad_blk_cnt[i], &stop)) continue;
    if (!m_area.TopWalk(*this, i, {0, false})) {
      if (m_area.FailReserve(*this, i, m_bad_blk_cnt[i])) stop = true;
      m_area.ClearSocket(*this, i);
      continue;
    }
    m_area.BuildCopies(*this, i, fields);
    for (uint8_t* page : m_area.m_bmp_page_buf[i]) {
      // The codes are of the chunks as the target reads them, and go in in its order.
      BBMgr_SwapEndian(page, 0, nullptr, 0);
      for (uint32_t c = 0; 512 * (c + 1) <= m_mainarea_sz_bytes && kCodeAt + 6 * (c + 1) <= m_spare_sz_bytes; ++c)
        ECC_Monahans_6BYTE(page + 512 * c, page + m_mainarea_sz_bytes + kCodeAt + 6 * c, 1);
      BBMgr_SwapEndian(page, 0, nullptr, 0);
    }
  }
  m_flashapi_p->MemFree(map);
  m_area.m_map = nullptr;
  return stop;
}

BBM_REGISTER_CLASS(142, "BBMgr_Datalight_v3_MVECC", BBMgrDatalight_v3MVECC)
