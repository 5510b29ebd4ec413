#include "bbm/skip/BBMgr_Skip_MTK8636.h"

#include <cstring>
#include <new>

#include "frame/LM_Phapi.h"

namespace {
const char* const kFile = BBM_SRC_FILE("BBMgr_Skip_MTK8636");
}

BBMgr_Skip_MTK8636::~BBMgr_Skip_MTK8636() {
  platform::kernel::DebugPrintf("BBMgr_Skip_MTK8636: dtor\n");
  delete[] m_pBadFlags;
}

int BBMgr_Skip_MTK8636::Initialize() {
  const int r = BBMgr_Skip::Initialize();
  if (m_pBadFlags == nullptr) {
    m_pBadFlags = new (std::nothrow) uint8_t[m_dev_blocks]();
    if (m_pBadFlags == nullptr) {
      ErrorF(TC_JOB_SETUP, __LINE__, "Not Enough Available Memory.");
      return 1;
    }
  }
  platform::kernel::DebugPrintf("BBMARKPOS1 = 0x%d\n", static_cast<int>(m_mainarea_sz_bytes / 2));
  platform::kernel::DebugPrintf("BBMARKPOS2 = 0x%d\n", static_cast<int>(m_mainarea_sz_bytes / 2 + 1));
  if (m_data_width_bits != 8) {
    ErrorF(TC_JOB_SETUP, __LINE__, "Current only support 8 bit device.");
    return 1;
  }
  if (m_mainarea_sz_words != 2048 || m_spare_sz_words != 64) {
    ErrorF(TC_JOB_SETUP, __LINE__, "Current only support 2048+64 8bit.");
    return 1;
  }
  return r;
}

int BBMgr_Skip_MTK8636::BB_InitialHandleBBMark() {
  if (m_pBadFlags != nullptr) std::memset(m_pBadFlags, 0, m_dev_blocks);
  return 1;
}

// Only the low bytes of main bytes h and h + 1 (h = half the main area) are
// compared, with 0x00.
int BBMgr_Skip_MTK8636::BB_MarkQueryPage(int index, int, int& page, uint16_t* expected, uint16_t* masks) {
  page = index;
  const uint32_t h = m_mainarea_sz_bytes / 2;
  for (uint32_t k = 0; k < m_page_sz_words; ++k) {
    masks[k] = 0xFFFF;
    expected[k] = 0xFFFF;
  }
  for (uint32_t k = h; k <= h + 1; ++k) {
    masks[k] = 0xFF00;
    expected[k] = 0x0000;
  }
  return 1;
}

uint16_t BBMgr_Skip_MTK8636::BB_MarkAnalyzePageResult(int, int blk, uint16_t* words) {
  const uint32_t h = m_mainarea_sz_bytes / 2;
  const uint16_t zero = static_cast<uint16_t>(~words[h] | ~words[h + 1]);
  const uint8_t bad = static_cast<uint8_t>(zero & ::ActiveDUTMaskGet() & 0xFF);
  if (m_pBadFlags != nullptr && blk >= 0 && static_cast<uint32_t>(blk) < m_dev_blocks) m_pBadFlags[blk] |= bad;
  return 0;
}

int BBMgr_Skip_MTK8636::BB_GetBadBlockInfo(uint8_t* map) {
  if (m_pBadFlags != nullptr) std::memcpy(map, m_pBadFlags, m_dev_blocks);
  return 1;
}

BBM_REGISTER_CLASS(290, "BBMgr_Skip_MTK8636", BBMgr_Skip_MTK8636)
