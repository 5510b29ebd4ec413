#include "bbm/skip/BBMgr_Skip_MLC3.h"

#include "bbm/core/BlankPageSkip.h"

#include <cstring>
#include <new>

BBMgr_Skip_MLC3::BBMgr_Skip_MLC3(const BB_SCHEME_PARAMS& p)
    : SkipScheme(p), m_pRefPage(new (std::nothrow) uint8_t[m_page_sz_bytes]) {
  if (m_pRefPage == nullptr) {
    ErrorF(TC_JOB_SETUP, __LINE__, "Malloc is not successful.");
    return;
  }
  std::memset(m_pRefPage, 0xFF, m_page_sz_bytes);
}

BBMgr_Skip_MLC3::~BBMgr_Skip_MLC3() { delete[] m_pRefPage; }

void BBMgr_Skip_MLC3::PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t** ptr, ImagePageInfo& ipi) {
  BadBlockMgr::PageDataGet(blk, page, mode, ptr, ipi);
  mode = DATA_MODE_SHARED;
  bbmcore::SkipBlankProgramPage(*this, m_pRefPage, blk, page, ptr);
}

BBM_REGISTER_CLASS(139, "BBMgr_Skip_MLC3", BBMgr_Skip_MLC3)
