#include "bbm/skip/BBMgr_Skip_BBList.h"

#include <cstring>

#include "frame/ByteOrder.h"

namespace {
constexpr uint32_t kCountAt = 41;
}

BBMgr_Skip_BBL::BBMgr_Skip_BBL(const BB_SCHEME_PARAMS& p) : SkipScheme(p) {
  platform::kernel::DebugPrintf("BBMgr_Skip_BBL: ctor\n");
}

BBMgr_Skip_BBL::~BBMgr_Skip_BBL() {
  SocketPagesFree(m_pPage0);
  SocketPagesFree(m_pPage1);
}

int BBMgr_Skip_BBL::Initialize() {
  const int r = BadBlockMgr::Initialize();
  if (m_mainarea_sz_words < 2 * m_blk_bad_max) {
    ErrorF(TC_JOB_SETUP, __LINE__, "Too many Bad Block Number locations needed!!");
    return 1;
  }
  if (m_pPage1[0] == nullptr) {
    SocketPagesAlloc(m_pPage1, m_page_sz_bytes, __LINE__, 0xFF, TC_JOB_SETUP,
                     "Allocation of Bad Block Number page Failed.");
  }
  return r;
}

void BBMgr_Skip_BBL::PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t** ptr, ImagePageInfo& ipi) {
  BadBlockMgr::PageDataGet(blk, page, mode, ptr, ipi);
  if (blk != 0 || page > 1 || ptr[0] == nullptr) return;
  if (page == 0) {
    // The copy is taken once, so a later device set writes its own count
    // into the same image page.
    if (m_pPage0[0] == nullptr) {
      SocketPagesAlloc(m_pPage0, m_page_sz_bytes, __LINE__, 0xFF, TC_JOB_SETUP,
                       "Allocation of Bad struct page Failed.");
      for (uint8_t* copy : m_pPage0) std::memcpy(copy, ptr[0], m_page_sz_bytes);
    }
    for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) {
      m_pPage0[i][kCountAt] = static_cast<uint8_t>(BadList(i).size());
      ptr[i] = m_pPage0[i];
    }
  } else {
    for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) {
      uint8_t* list = m_pPage1[i];
      std::memset(list, 0xFF, m_page_sz_bytes);
      uint32_t j = 0;
      for (const BadBlkTable& e : BadList(i)) {
        if (2 * j + 1 >= m_mainarea_sz_bytes) break;
        PutBE16(list + 2 * j, static_cast<uint16_t>(e.bad_blk));
        ++j;
      }
      ptr[i] = list;
    }
  }
  mode = DATA_MODE_PER_SOCKET;
}

BBM_REGISTER_CLASS(101, "BBMgr_Skip_BBList", BBMgr_Skip_BBL)
