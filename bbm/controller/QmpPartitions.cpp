#include "bbm/controller/QmpPartitions.h"

#include "bbm/partition/MpfCore.h"
#include "frame/LM_Phapi.h"

namespace qmp {

namespace {
const char* Raiser(const BadBlockMgr& s, const char* file) { return file != nullptr ? file : s.UnitFile(); }
}  // namespace

void SetKeys(const PartitionArrays& p) {
  for (uint32_t n = 0; n < kParts; ++n) {
    p.startKey[n] = mpf::kQmpKeys.start[n];
    p.endKey[n] = mpf::kQmpKeys.end[n];
    p.lengthKey[n] = mpf::kQmpKeys.length[n];
  }
}

void Read(BadBlockMgr& s, const PartitionArrays& p, uint32_t n, uint16_t line, const char* file) {
  s.SFValueGetPrivate(p.startKey[n], &p.start[n], line, Raiser(s, file));
  s.SFValueGetPrivate(p.endKey[n], &p.end[n], line, Raiser(s, file));
  s.SFValueGetPrivate(p.lengthKey[n], &p.length[n], line, Raiser(s, file));
  p.size[n] = p.end[n] - p.start[n] + 1;
}

uint32_t UsedCount(const uint32_t* start) {
  uint32_t used = 0;
  for (uint32_t n = 0; n < kParts; ++n) {
    if (start[n] != 0xFFFFFFFFu) used = n + 1;
  }
  return used;
}

bool AllocMaps(const BadBlockMgr& s, uint32_t* (&maps)[BadBlockMgr::MAX_SOCKET_NUM], uint16_t line, const Fmt<>& text,
               const char* file) {
  for (uint32_t*& map : maps) {
    if (map != nullptr) continue;
    map = static_cast<uint32_t*>(s.m_flashapi_p->MemAlloc(4 * s.m_dev_blocks));
    if (map == nullptr) {
      s.ErrorF(Raiser(s, file), TC_JOB_SETUP, line, text);
      return false;
    }
  }
  return true;
}

void FreeMaps(const BadBlockMgr& s, uint32_t* (&maps)[BadBlockMgr::MAX_SOCKET_NUM]) {
  for (uint32_t*& map : maps) {
    if (map != nullptr) s.m_flashapi_p->MemFree(map);
    map = nullptr;
  }
}

uint32_t BadIn(const BadBlockMgr::BadListView& list, uint32_t start, uint32_t end) {
  uint32_t n = 0;
  for (const BadBlockMgr::BadBlkTable& e : list) {
    if (e.bad_blk >= start && e.bad_blk <= end) ++n;
  }
  return n;
}

void Translate(const BadBlockMgr& s, uint32_t* const (&maps)[BadBlockMgr::MAX_SOCKET_NUM], uint32_t log, uint32_t* phys,
               uint16_t line, const Fmt<>& text, const char* file) {
  if (log > s.m_dev_blocks - 1) {
    s.ErrorF(Raiser(s, file), TC_DEVICE_SETUP, line, text);
    return;
  }
  for (uint32_t i = 0; i < BadBlockMgr::MAX_SOCKET_NUM; ++i)
    phys[i] = maps[i] != nullptr ? maps[i][log] : BadBlockMgr::kNoBlock;
}

}  // namespace qmp
