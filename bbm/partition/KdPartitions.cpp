#include "bbm/partition/KdPartitions.h"

#include <cstdio>

#include "AlgorithmTypes.h"

namespace mpf {

void SetUpKd(BadBlockMgr& s, KdMembers& m) {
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
  ReadTable(s, kKdSpec, v);
  Validate(s, kKdSpec, v);
  AllocMaps(s, v, kKdSpec.mapMemoryText);
  ApplyProgramMap(s, kKdSpec, v, m.m_dwPartGap);
  s.m_flashapi_p->SectorMapCommit();
}

}  // namespace mpf
