#include "bbm/partition/KdPartitions.h"

#include <cstdio>

#include "AlgorithmTypes.h"
#include "frame/LM_Phapi.h"

namespace mpf {

void SetUpKd(BadBlockMgr& s, KdMembers& m, const MpfPolicy& policy) {
  s.BadBlockMgr::Initialize();
  if (uint64_t{s.m_dev_blocks} * 2 / 8 > s.m_mainarea_sz_bytes) {
    char text[100];
    std::snprintf(text, sizeof(text), "Current only support BBT 1 page,Device block is %d, page main area size is %d\n",
                  static_cast<int>(s.m_dev_blocks), static_cast<int>(s.m_mainarea_sz_bytes));
    s.m_flashapi_p->EventLogPost(text);
    s.ErrorF(TC_JOB_SETUP, __LINE__, "%s", text);
    return;
  }
  const PartitionView v = m.View();
  ReadTable(s, policy, v);
  Validate(s, policy, v);
  AllocMaps(s, v, policy.mapMemoryText, policy.mapMemoryCode);
  ApplyProgramMap(s, policy, v, m.m_dwPartGap);
  s.m_flashapi_p->SectorMapCommit();
}

namespace {

void TopBlocksCheck(BadBlockMgr& s, KdMembers& m, uint32_t i) {
  const uint32_t* map = m.m_dwBlockMap[i];
  uint32_t taken[2];
  for (uint32_t k = 0; k < 2; ++k) {
    const uint32_t log = s.m_dev_blocks - 1 - k;
    taken[k] = s.m_flashapi_p->SectorSelectedGet(SECTOR_MAP_PROG, log) ? map[log] : kNoBlock;
  }
  for (uint32_t b = 0; b + 2 < s.m_dev_blocks; ++b) {
    if (map[b] == kNoBlock || (map[b] != taken[0] && map[b] != taken[1])) continue;
    if (!s.m_flashapi_p->SectorSelectedGet(SECTOR_MAP_PROG, b)) continue;
    uint32_t n = 0;
    while (n < 16 && !(m.IsPartitionUsed(n) && m.m_dwPartStart[n] <= b && b <= m.m_dwPartEnd[n])) ++n;
    s.EventLogF(kKdPolicy.overflowText, static_cast<int>(n), static_cast<int>(BadBlockMgr::SocketNumChange(i + 1)));
    if ((::ActiveDUTMaskGet() & (1u << i)) != 0) s.FailSocket(i, 0, nullptr);
    return;
  }
}

}  // namespace

void KdTopBlocks(BadBlockMgr& s, KdMembers& m) {
  for (uint32_t i = 0; i < BadBlockMgr::MAX_SOCKET_NUM; ++i) {
    uint32_t* map = m.m_dwBlockMap[i];
    if (map == nullptr || s.m_dev_blocks < 2) continue;
    for (uint32_t k = 0; k < 2; ++k) map[s.m_dev_blocks - 1 - k] = s.NthGoodFromTop(i, k, 0);
    TopBlocksCheck(s, m, i);
  }
}

}  // namespace mpf
