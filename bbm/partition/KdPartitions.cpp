/*
 * Sets up a partition table and its program map, then places the last two logical blocks on each
 * socket's highest good blocks. KdTopBlocks has to follow the partition walk, which rewrites the
 * whole block map.
 */
#include "bbm/partition/KdPartitions.h"

#include <cstdio>

#include "AlgorithmTypes.h"
#include "frame/LM_Phapi.h"

namespace mpf {

namespace {
constexpr const char* kFile = BBM_SRC_FILE("KdPartitions");  // host errors raised here name this file
}  // namespace

void SetUpKd(BadBlockMgr& s, const PartitionView& v, uint32_t* gap, const MpfPolicy& policy) {
  s.BadBlockMgr::Initialize();
  // At two bits per block, 8192 blocks need 2048 bytes and just fit a 2048-byte main area; the
  // 64-bit product cannot wrap.
  if (uint64_t{s.m_dev_blocks} * 2 / 8 > s.m_mainarea_sz_bytes) {
    char text[100];
    std::snprintf(text, sizeof(text), "Current only support BBT 1 page,Device block is %d, page main area size is %d\n",
                  static_cast<int>(s.m_dev_blocks), static_cast<int>(s.m_mainarea_sz_bytes));
    s.m_flashapi_p->EventLogPost(text);
    s.ErrorF(kFile, TC_JOB_SETUP, __LINE__, "%s", text);
    return;
  }
  ReadTable(s, policy, v);
  Validate(s, policy, v);
  AllocMaps(s, v, policy.mapMemoryText, policy.mapMemoryCode);
  ApplyProgramMap(s, policy, v, gap);
  s.m_flashapi_p->SectorMapCommit();
}

void KdTopBlocks(BadBlockMgr& s, const PartitionView& v, const MpfPolicy& policy) {
  for (uint32_t i = 0; i < BadBlockMgr::MAX_SOCKET_NUM; ++i) {
    uint32_t* map = v.blockMap[i];
    if (map == nullptr || s.m_dev_blocks < 2) continue;
    uint32_t taken[2];
    for (uint32_t k = 0; k < 2; ++k) {
      const uint32_t log = s.m_dev_blocks - 1 - k;
      map[log] = s.NthGoodFromTop(i, k, 0);
      // An unselected table block is passed as kNoBlock, which can match nothing because
      // TableBlocksTaken skips map entries without a block.
      taken[k] = s.m_flashapi_p->SectorSelectedGet(SECTOR_MAP_PROG, log) ? map[log] : kNoBlock;
    }
    TableBlocksTaken(s, v, i, taken, 2, policy.overflowAddress);
  }
}

}  // namespace mpf
