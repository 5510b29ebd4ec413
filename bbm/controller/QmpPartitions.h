// What the controller-layout partition models (NfcBbtPartitionModel,
// ImxBootPartitionModel) share over their sixteen "QMP Partition N" partitions
// and per-socket block maps, each run as both models set it up.
//
//   SetKeys     the key-pointer arrays to the "QMP Partition N Start/End/Length" names
//   Read        partition n's Start, End and Length (required: 553 at the caller's line
//               and the unit's file when absent) and its Size End - Start + 1
//   UsedCount   the partitions up to the last used one (Start not 0xFFFFFFFF)
//   AllocMaps   each socket's map of m_dev_blocks words not held yet; a refused one
//               raises TC_JOB_SETUP `text` at `line`: false
//   FreeMaps    every map released, each pointer nulled
//   BadIn       the listed bad blocks in start .. end
//   Translate   each socket's map entry of a logical block (kNoBlock without a map); a
//               block beyond the device raises TC_DEVICE_SETUP `text` at `line`
#pragma once
#include <cstdint>

#include "bbm/BadBlockMgr.h"

namespace qmp {

constexpr uint32_t kParts = 16;

struct PartitionArrays {
  uint32_t* start;
  uint32_t* end;
  uint32_t* length;
  uint32_t* size;
  const char** startKey;
  const char** endKey;
  const char** lengthKey;
};

// The arrays of a model declaring them under these names.
template <typename Model>
PartitionArrays ArraysOf(Model& m) {
  return {m.m_dwPartStart, m.m_dwPartEnd, m.m_dwPartLength, m.m_dwPartSize,
          m.m_pszStartKey, m.m_pszEndKey, m.m_pszLengthKey};
}

void SetKeys(const PartitionArrays& p);
// Read, AllocMaps and Translate raise at `line` under `file`, the caller's
// file (null: the running scheme's unit).
void Read(BadBlockMgr& s, const PartitionArrays& p, uint32_t n, uint16_t line, const char* file = nullptr);
uint32_t UsedCount(const uint32_t* start);
bool AllocMaps(const BadBlockMgr& s, uint32_t* (&maps)[BadBlockMgr::MAX_SOCKET_NUM], uint16_t line, const Fmt<>& text,
               const char* file = nullptr);
void FreeMaps(const BadBlockMgr& s, uint32_t* (&maps)[BadBlockMgr::MAX_SOCKET_NUM]);
uint32_t BadIn(const BadBlockMgr::BadListView& list, uint32_t start, uint32_t end);
void Translate(const BadBlockMgr& s, uint32_t* const (&maps)[BadBlockMgr::MAX_SOCKET_NUM], uint32_t log, uint32_t* phys,
               uint16_t line, const Fmt<>& text, const char* file = nullptr);

}  // namespace qmp
