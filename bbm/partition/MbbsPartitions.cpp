/*
 * Reads one partition's settings under keys built from its number and stores them, or marks all
 * its fields unused when a setting is missing.
 */
#include "bbm/partition/MbbsPartitions.h"

#include <cstdio>

#include "AlgorithmTypes.h"

namespace mpf {

namespace {
constexpr const char* kFile = BBM_SRC_FILE("MbbsPartitions");  // host errors raised here name this file
}  // namespace

void ReadMbbsPartition(BadBlockMgr& s, Mpf16Members& m, uint32_t n, uint32_t overlapFrom) {
  char key[48];
  const auto get = [&](const char* field, uint32_t* v) {
    std::snprintf(key, sizeof(key), "ALG_MBBS: Partition %u %s", static_cast<unsigned>(n), field);
    return s.m_flashapi_p->SFValueGet(key, v);
  };
  uint32_t start = 0, length = 0, size = 0;
  if (!(get("Start", &start) && get("Length", &length) && get("Size", &size))) {
    m.m_dwPartStart[n] = m.m_dwPartLength[n] = m.m_dwPartSize[n] = m.m_dwPartEnd[n] = kUnused;
    return;
  }
  if (length > size) s.ErrorF(kFile, TC_JOB_SETUP, __LINE__, "Partition size too small for data.");
  // Needs entry n - 1 already filled, so partitions are read in ascending order. An unused
  // predecessor sums to 0x1FFFFFFFE in 64 bits, above any start, and so counts as an overlap.
  if (n >= overlapFrom && n > 0 && uint64_t{m.m_dwPartStart[n - 1]} + m.m_dwPartSize[n - 1] > start) {
    s.ErrorF(kFile, TC_JOB_SETUP, __LINE__, "Partition overlap.");
  }
  m.m_dwPartStart[n] = start;
  m.m_dwPartLength[n] = length;
  m.m_dwPartSize[n] = size;
  // End is inclusive: Start 100 with Size 50 gives 149.
  m.m_dwPartEnd[n] = start + size - 1;
}

}  // namespace mpf
