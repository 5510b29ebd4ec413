#include "bbm/ffs/BBMgr_Datalight_v3.h"

BBMgrDatalight_v3::~BBMgrDatalight_v3() { m_area.Release(*this); }

int BBMgrDatalight_v3::Initialize() {
  m_blk_bad_max = m_dev_blocks * 24 / 1024;
  if (BadBlockMgr::Initialize() != 0) return 1;
  m_area.Setup(*this, __LINE__, true);
  m_area.PostMaxUserData(*this);
  return 0;
}

void BBMgrDatalight_v3::PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t** ptr, ImagePageInfo& ipi) {
  m_area.PageData(*this, blk, page, mode, ptr, ipi);
}

bool BBMgrDatalight_v3::BadBlocksReadNotify() {
  if (BadBlockMgr::BadBlocksReadNotify()) return true;
  return BMPBufferGenerate();
}

uint32_t BBMgrDatalight_v3::BlockMapGenerate(uint32_t dut, uint32_t* map, bool fromTop) {
  m_area.m_map = map;
  return m_area.BlockMapGenerate(*this, dut, fromTop);
}

bool BBMgrDatalight_v3::BMPBufferGenerate() {
  const uint32_t bytes = ffx::MapEntries(m_mainarea_sz_bytes) * 4;
  uint32_t* map = static_cast<uint32_t*>(m_flashapi_p->MemAlloc(bytes));
  if (map == nullptr) ErrorF(TC_JOB_SETUP, __LINE__, "Malloc is not successful.");
  m_area.m_map = map;
  bool stop = false;
  const ffx::BmpFields fields = m_area.Fields(*this);
  for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) {
    m_area.ClearSocket(*this, i);
    // A socket failed by a limit gets no map; the others go on.
    if (m_area.LimitsFail(*this, i, m_bad_blk_cnt[i], &stop)) continue;
    const uint32_t high = BlockMapGenerate(i, map, true);
    if (high == FlashFxArea::kNoBlock) {
      if (m_area.FailReserve(*this, i, m_bad_blk_cnt[i])) stop = true;
      m_area.ClearSocket(*this, i);
      continue;
    }
    m_area.m_bmp_phy_blk[i] = high - 1;
    m_area.BuildCopies(*this, i, fields);
  }
  m_flashapi_p->MemFree(map);
  m_area.m_map = nullptr;
  return stop;
}

BBM_REGISTER_CLASS(76, "BBMgr_Datalight_v3", BBMgrDatalight_v3)
