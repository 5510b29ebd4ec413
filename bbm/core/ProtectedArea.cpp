#include "bbm/core/ProtectedArea.h"

#include "platform/kernel.h"

namespace bbmcore {

namespace {
constexpr const char* kFile = BBM_SRC_FILE("ProtectedArea");  // host errors raised here name this file
}  // namespace

int ReportOutsideArea(BadBlockMgr& s, const char* who, uint16_t dutMask, uint32_t blk, uint32_t start, uint32_t count) {
  if (!s.m_initialized) {
    s.m_flashapi_p->ErrorThrow(TC_ASSERT, __LINE__, kFile, "not intialized");
    return 1;
  }
  const bool inside = blk >= start && uint64_t{blk} < uint64_t{start} + count;
  int stop = 0;
  for (uint32_t i = 0; i < BadBlockMgr::MAX_SOCKET_NUM; ++i) {
    if ((dutMask & (1u << i)) == 0) continue;
    ++s.m_bad_blk_found[i];
    if (!inside) {
      if (s.m_bad_blk_cnt[i] <= s.m_blk_bad_max) {
        s.m_bad_blk_list_p[i][s.m_bad_blk_cnt[i]].bad_blk = blk;
        s.m_bad_blk_list_p[i][s.m_bad_blk_cnt[i]].repl_blk = 0;
        ++s.m_bad_blk_cnt[i];
      }
      continue;
    }
    platform::kernel::DebugPrintf(
        "%s::ReportBadBlock() ERROR:  badblk#%d found within the block#%d~#%d is not allowed\n", who,
        static_cast<int>(blk), static_cast<int>(start), static_cast<int>(start + count - 1));
    if (s.FailSockets(AlgorithmTypes::READ, static_cast<uint8_t>(1u << i), blk << 12 | 0x800, 0) == 0) {
      stop = 1;
    }
  }
  return stop;
}

}  // namespace bbmcore
