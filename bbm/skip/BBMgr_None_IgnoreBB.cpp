#include "bbm/skip/BBMgr_None_IgnoreBB.h"

#include <algorithm>

#include "bbm/core/MarkOffsetSetting.h"
#include "bbm/core/SkipScheme.h"

namespace {
const char* const kFile = BBM_SRC_FILE("BBMgr_None_IgnoreBB");
}

BBMgr_None_IgnoreBB::BBMgr_None_IgnoreBB(const BB_SCHEME_PARAMS& p) : BadBlockMgr(p, kFile), m_pBlockMap{} {
  bbmcore::MarkOffsetFromSetting(*this, 48);
}

BadBlockMgr* BBMgr_None_IgnoreBB::Construct(BB_SCHEME_PARAMS* p) { return New<BBMgr_None_IgnoreBB>(p); }

BBMgr_None_IgnoreBB::~BBMgr_None_IgnoreBB() {
  platform::kernel::DebugPrintf("BBMgr_None: dtor\n");
  for (uint32_t*& map : m_pBlockMap) {
    if (map != nullptr) m_flashapi_p->MemFree(map);
    map = nullptr;
  }
}

int BBMgr_None_IgnoreBB::Initialize() {
  const int r = BadBlockMgr::Initialize();
  for (uint32_t*& map : m_pBlockMap) {
    if (map != nullptr) continue;
    map = static_cast<uint32_t*>(m_flashapi_p->MemAlloc(m_dev_blocks * 4));
    if (map == nullptr) {
      ErrorF(TC_JOB_SETUP, __LINE__, "Malloc is not successful.");
      return 1;
    }
    for (uint32_t b = 0; b < m_dev_blocks; ++b) map[b] = b;
  }
  return r;
}

// A bad block stays at its own address: the socket is left out of it by
// its null page, so a read never gets another block's data in its place.
void BBMgr_None_IgnoreBB::BlockNumTranslate(uint32_t log, uint32_t* phys) {
  for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) phys[i] = log;
}

uint32_t BBMgr_None_IgnoreBB::NumBlocksProgGet() { return std::min(m_dev_blocks, m_img_blocks); }

void BBMgr_None_IgnoreBB::PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t** ptr,
                                      ImagePageInfo& ipi) {
  BadBlockMgr::PageDataGet(blk, page, mode, ptr, ipi);
  if (blk == 0 || blk >= m_dev_blocks) return;
  for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) {
    if (m_pBlockMap[i] == nullptr || m_pBlockMap[i][blk] != 0) continue;
    ptr[i] = nullptr;
    mode = DATA_MODE_PER_SOCKET;
    if (page == 0) {
      platform::kernel::DebugPrintf("   Drop Block %d, Skt %d\n", static_cast<int>(blk),
                                    static_cast<int>(SocketNumChange(i + 1)));
    }
  }
}

// The base checks first (a bad block 0 or too many bad blocks fail the
// socket), then the maps from the lists they leave.
bool BBMgr_None_IgnoreBB::BadBlocksReadNotify() {
  const bool stop = BadBlockMgr::BadBlocksReadNotify();
  for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) {
    uint32_t* map = m_pBlockMap[i];
    if (map == nullptr) continue;
    for (uint32_t b = 0; b < m_dev_blocks; ++b) map[b] = b;
    for (uint32_t j = 0; j < m_bad_blk_cnt[i]; ++j) {
      const uint32_t b = m_bad_blk_list_p[i][j].bad_blk;
      if (b < m_dev_blocks) map[b] = 0;
    }
  }
  return stop;
}

BBM_REGISTER_CLASS(273, "BBMgr_None_IgnoreBB", BBMgr_None_IgnoreBB)
