#include "bbm/skip/BBMgr_Skip_MLC3.h"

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
  const JOB_INFO* job = m_flashapi_p->JobInfoGet();
  if (job == nullptr || job->host_op != HOST_OP_PROGRAM || ptr[0] == nullptr) return;
  // The whole page, x16 parts included.
  if (std::memcmp(ptr[0], m_pRefPage, m_page_sz_bytes) != 0) return;
  for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) ptr[i] = nullptr;
  platform::kernel::DebugPrintf("Page Skip on Blk = %d, Page = %d\n", static_cast<int>(blk), static_cast<int>(page));
}

BBM_REGISTER_CLASS(139, "BBMgr_Skip_MLC3", BBMgr_Skip_MLC3)
