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
  uint32_t* held = m_area.m_map;
  m_area.m_map = map;
  const uint32_t high = m_area.BlockMapGenerate(*this, dut, fromTop);
  m_area.m_map = held;
  return high;
}

bool BBMgrDatalight_v3::BMPBufferGenerate() {
  return m_area.EachSocket(
      *this, m_area.Fields(*this), 0,
      [this](uint32_t i) {
        const uint32_t high = BlockMapGenerate(i, m_area.m_map, true);
        if (high == FlashFxArea::kNoBlock) return false;
        m_area.m_bmp_phy_blk[i] = high - 1;
        return true;
      },
      [](uint32_t) {});
}

BBM_REGISTER_CLASS(76, "BBMgr_Datalight_v3", BBMgrDatalight_v3)
