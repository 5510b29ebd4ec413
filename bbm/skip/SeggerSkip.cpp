#include "bbm/skip/SeggerSkip.h"

#include "platform/kernel.h"

namespace {
constexpr const char* kFile = BBM_SRC_FILE("SeggerSkip");  // host errors raised here name this file
}  // namespace

SeggerSkip::~SeggerSkip() {
  platform::kernel::DebugPrintf("%s", m_dtor);
  SocketPagesFree(m_pPage);
}

int SeggerSkip::Initialize() {
  const int r = BBMgr_Skip::Initialize();
  if (m_pPage[0] == nullptr) {
    SocketPagesAlloc(m_pPage, m_page_sz_bytes, __LINE__, 0xFF, TC_JOB_SETUP, "Malloc is not successful.\n", kFile);
  }
  return r;
}
