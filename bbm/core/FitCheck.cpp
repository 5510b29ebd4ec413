#include "bbm/core/FitCheck.h"

#include "frame/LM_Phapi.h"

namespace bbmcore {

SocketFit FitOnSocket(const BadBlockMgr& s, uint32_t dut, uint32_t progBlocks, uint32_t extraBlocks, FitCount count,
                      uint32_t idleFirst, uint32_t idleCount) {
  uint64_t data = 0;
  for (uint32_t b = 0; b < progBlocks; ++b) {
    if (!s.m_flashapi_p->SectorSelectedGet(SECTOR_MAP_PROG, b)) continue;
    data = count == FitCount::kSelected ? data + 1 : uint64_t{b} + 1;
  }
  uint64_t need = data + extraBlocks;
  for (uint64_t b = idleFirst; b < uint64_t{idleFirst} + idleCount && b < s.m_dev_blocks; ++b) {
    if (!s.IsListedBad(dut, static_cast<uint32_t>(b))) ++need;
  }
  const uint32_t bad = dut < BadBlockMgr::MAX_SOCKET_NUM ? s.m_bad_blk_cnt[dut] : 0;
  const uint32_t have = bad < s.m_dev_blocks ? s.m_dev_blocks - bad : 0;
  const uint32_t n = need > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(need);
  return SocketFit{n, have, n <= have};
}

bool FailUnfitSockets(const BadBlockMgr& s, uint32_t progBlocks, uint32_t extraBlocks, const FmtInts<3>& line,
                      FitCount count, uint32_t idleFirst, uint32_t idleCount) {
  bool stop = false;
  for (uint32_t i = 0; i < BadBlockMgr::MAX_SOCKET_NUM; ++i) {
    // A socket an earlier check failed is off and its failure reported.
    if ((::ActiveDUTMaskGet() & (1u << i)) == 0) continue;
    const SocketFit f = FitOnSocket(s, i, progBlocks, extraBlocks, count, idleFirst, idleCount);
    if (f.fits) continue;
    if (s.FailSocket(i, 0, line, static_cast<int>(BadBlockMgr::SocketNumChange(i + 1)), static_cast<int>(f.need),
                     static_cast<int>(f.have)) == 0) {
      stop = true;
    }
  }
  return stop;
}

bool FailListsOver(const BadBlockMgr& s, uint32_t room, const FmtInts<3>& line) {
  bool stop = false;
  for (uint32_t i = 0; i < BadBlockMgr::MAX_SOCKET_NUM; ++i) {
    if ((::ActiveDUTMaskGet() & (1u << i)) == 0) continue;
    const uint32_t count = s.BadList(i).size();
    if (count <= room) continue;
    if (s.FailSocket(i, 0, line, static_cast<int>(BadBlockMgr::SocketNumChange(i + 1)), static_cast<int>(count),
                     static_cast<int>(room)) == 0) {
      stop = true;
    }
  }
  return stop;
}

}  // namespace bbmcore
