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
  return m_area.EachSocket(
      *this, m_area.Fields(*this), 0,
      [this](uint32_t i) {
        return m_area.TopWalk(*this, i, {0, false});
      },
      [this](uint32_t i) {
        for (uint8_t* page : m_area.m_bmp_page_buf[i]) {
          // The codes are of the chunks as the target reads them, and go in in its order.
          BBMgr_SwapEndian(page, 0, nullptr, 0);
          for (uint32_t c = 0; 512 * (c + 1) <= m_mainarea_sz_bytes && kCodeAt + 6 * (c + 1) <= m_spare_sz_bytes; ++c)
            ECC_Monahans_6BYTE(page + 512 * c, page + m_mainarea_sz_bytes + kCodeAt + 6 * c, 1);
          BBMgr_SwapEndian(page, 0, nullptr, 0);
        }
      });
}

BBM_REGISTER_CLASS(142, "BBMgr_Datalight_v3_MVECC", BBMgrDatalight_v3MVECC)
