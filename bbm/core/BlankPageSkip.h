// Blank-page skip of the MLC schemes: in a program job, an image page whose
// main and spare bytes equal the scheme's erased reference page (all 0xFF)
// is handed to no socket, so it stays erased instead of being programmed
// with ones. Verify and read jobs always get the page.
#pragma once
#include <cstring>

#include "bbm/BadBlockMgr.h"
#include "platform/kernel.h"

namespace bbmcore {

// After the default page source; `ref` holds m_page_sz_bytes of 0xFF.
inline void SkipBlankProgramPage(const BadBlockMgr& s, const uint8_t* ref, uint32_t blk, uint32_t page, uint8_t** ptr) {
  const JOB_INFO* job = s.m_flashapi_p->JobInfoGet();
  if (job == nullptr || job->host_op != HOST_OP_PROGRAM || ref == nullptr) return;
  // Sockets the scheme already left out hold null; the others the image page.
  const uint8_t* data = nullptr;
  for (uint32_t i = 0; i < BadBlockMgr::MAX_SOCKET_NUM && data == nullptr; ++i) data = ptr[i];
  if (data == nullptr || std::memcmp(data, ref, s.m_page_sz_bytes) != 0) return;
  for (uint32_t i = 0; i < BadBlockMgr::MAX_SOCKET_NUM; ++i) ptr[i] = nullptr;
  platform::kernel::DebugPrintf("Page Skip on Blk = %d, Page = %d\n", static_cast<int>(blk), static_cast<int>(page));
}

}  // namespace bbmcore
