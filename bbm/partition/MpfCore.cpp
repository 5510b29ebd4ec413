#include "bbm/partition/MpfCore.h"

#include <cstdio>
#include <new>

#include "AlgorithmTypes.h"
#include "bbm/core/MarkTable.h"
#include "frame/LM_Phapi.h"

namespace mpf {

namespace {
constexpr const char* kFile = BBM_SRC_FILE("MpfCore");  // host errors raised here name this file
#define MPF_KEYS(p, what)                                                                                  \
  {                                                                                                        \
    p " Partition 1 " what, p " Partition 2 " what, p " Partition 3 " what, p " Partition 4 " what,        \
        p " Partition 5 " what, p " Partition 6 " what, p " Partition 7 " what, p " Partition 8 " what,    \
        p " Partition 9 " what, p " Partition 10 " what, p " Partition 11 " what, p " Partition 12 " what, \
        p " Partition 13 " what, p " Partition 14 " what, p " Partition 15 " what, p " Partition 16 " what \
  }
const char* const kQmpStart[16] = MPF_KEYS("QMP", "Start");
const char* const kQmpEnd[16] = MPF_KEYS("QMP", "End");
const char* const kQmpLength[16] = MPF_KEYS("QMP", "Length");
const char* const kImpStart[16] = MPF_KEYS("IMP", "Start");
const char* const kImpEnd[16] = MPF_KEYS("IMP", "End");
const char* const kImpLength[16] = MPF_KEYS("IMP", "Length");
const char* const kMmpStart[16] = MPF_KEYS("MMP", "Start");
const char* const kMmpEnd[16] = MPF_KEYS("MMP", "End");
const char* const kMmpLength[16] = MPF_KEYS("MMP", "Length");
#undef MPF_KEYS
}  // namespace

const KeyNames kQmpKeys{kQmpStart, kQmpEnd, kQmpLength};
const KeyNames kImpKeys{kImpStart, kImpEnd, kImpLength};
const KeyNames kMmpKeys{kMmpStart, kMmpEnd, kMmpLength};

namespace {

constexpr uint32_t kSockets = BadBlockMgr::MAX_SOCKET_NUM;

// "QMP Partition 3" for partition index n.
void PartitionName(const MpfPolicy& policy, uint32_t n, char* out, size_t size) {
  std::snprintf(out, size, policy.keyPrefix.text(), static_cast<int>(n + policy.firstKey));
}

void RefuseTable(BadBlockMgr& s, const MpfPolicy& policy, uint16_t line, uint32_t n, const char* why) {
  char name[48];
  PartitionName(policy, n, name, sizeof(name));
  s.ErrorF(kFile, TC_JOB_SETUP, line, "Partition table not supported: %s %s.", name, why);
}

void Deselect(BadBlockMgr& s, uint32_t b) { s.m_flashapi_p->SectorSelectSet(SECTOR_MAP_PROG, b, 0); }

}  // namespace

PartitionView Mpf16Members::View() {
  return {16,           m_dwPartStart,
          m_dwPartEnd,  m_dwPartLength,
          m_dwPartSize, {m_dwPartBadCnt[0], m_dwPartBadCnt[1], m_dwPartBadCnt[2], m_dwPartBadCnt[3]},
          m_dwBlockMap, 0};
}

PartitionView Mpf21Members::View() {
  PartitionView v{m_pdwPartStart != nullptr ? m_num_partitions : 0,
                  m_pdwPartStart,
                  m_pdwPartEnd,
                  m_pdwPartLength,
                  m_pdwPartSize,
                  {m_pdwPartBadCnt[0], m_pdwPartBadCnt[1], m_pdwPartBadCnt[2], m_pdwPartBadCnt[3]},
                  m_dwBlockMap,
                  m_dwDataOffsetBlks};
  v.attribute = m_pdwPartAttribute;
  return v;
}

void Mpf21Members::FreeArrays() {
  uint32_t** arrays[] = {&m_pdwPartStart,     &m_pdwPartEnd,       &m_pdwPartLength,
                         &m_pdwPartSize,      &m_pdwPartBadCnt[0], &m_pdwPartBadCnt[1],
                         &m_pdwPartBadCnt[2], &m_pdwPartBadCnt[3], &m_pdwPartAttribute};
  for (uint32_t** a : arrays) {
    delete[] * a;
    *a = nullptr;
  }
}

void SetUp21(BadBlockMgr& s, const MpfPolicy& policy, Mpf21Members& m) {
  s.SFValueGetPrivate("QMP Max Partitions", &m.m_num_partitions, __LINE__, kFile);
  if (policy.multiFormat21) s.EventLogF("m_num_partitions = %d\n", static_cast<int>(m.m_num_partitions));
  if (m.m_num_partitions == 0) s.ErrorF(kFile, TC_JOB_SETUP, __LINE__, "Image Error: Number of Partitions set to 0.");
  // More partitions than blocks cannot be a table of this device; refused
  // before the arrays are sized by it.
  if (m.m_num_partitions > s.m_dev_blocks) {
    s.ErrorF(kFile, TC_JOB_SETUP, __LINE__,
             "Partition table not supported: QMP Max Partitions exceeds the block count.");
  }
  s.SFValueGetPrivate("QMP Data Offset", &m.m_dwDataOffset, __LINE__, kFile);
  if (policy.multiFormat21) s.EventLogF("m_data_offset = %d\n", static_cast<int>(m.m_dwDataOffset));
  m.FreeArrays();
  uint32_t** arrays[] = {&m.m_pdwPartStart,     &m.m_pdwPartEnd,       &m.m_pdwPartLength,
                         &m.m_pdwPartSize,      &m.m_pdwPartBadCnt[0], &m.m_pdwPartBadCnt[1],
                         &m.m_pdwPartBadCnt[2], &m.m_pdwPartBadCnt[3], &m.m_pdwPartAttribute};
  for (uint32_t** a : arrays) {
    if (a == &m.m_pdwPartAttribute && !m.m_bAttribute) continue;
    *a = new (std::nothrow) uint32_t[m.m_num_partitions]();
    if (*a == nullptr) {
      m.FreeArrays();
      s.ErrorF(kFile, TC_NO_MEMORY, __LINE__, "No enough memory m_pdwPartStart");
    }
  }
  const uint32_t blockUnits = s.m_pages_per_blk * (s.m_page_size + s.m_spare_sz_words);
  if (blockUnits == 0 || m.m_dwDataOffset % blockUnits != 0) {
    s.ErrorF(kFile, TC_JOB_SETUP, __LINE__, "This algorithm only supports data beginning at a block offset.");
  }
  m.m_dwDataOffsetBlks = m.m_dwDataOffset / blockUnits;
  if (policy.multiFormat21) {
    // One block shorter: the offset must hold at least that block.
    if (m.m_dwDataOffsetBlks == 0) {
      s.ErrorF(kFile, TC_JOB_SETUP, __LINE__,
               "Partition table not supported: QMP Data Offset must be at least one block.");
      return;
    }
    --m.m_dwDataOffsetBlks;
  }
  SetUpTable(s, policy, m.View(), nullptr);
}

void Release21(BadBlockMgr& s, Mpf21Members& m) {
  m.FreeArrays();
  Release(s, m.m_dwBlockMap, m.m_pSpecialBBmark);
}

void ReadCount(BadBlockMgr& s, const char* key, uint32_t max, uint32_t& count) {
  s.SFValueGetPrivate(key, &count, __LINE__, kFile);
  if (count == 0 || count > max) {
    s.ErrorF(kFile, TC_JOB_SETUP, __LINE__, "Partition table not supported: %s must be 1 to %u.", key,
             static_cast<unsigned>(max));
  }
}

void SetUpTable(BadBlockMgr& s, const MpfPolicy& policy, const PartitionView& v, uint32_t* gap) {
  ReadTable(s, policy, v);
  Validate(s, policy, v);
  ApplyProgramMap(s, policy, v, gap);
  AllocMaps(s, v, policy.mapMemoryText, policy.mapMemoryCode);
}

void Release(BadBlockMgr& s, uint32_t** maps, BadBlockMgr::SpecialBBmark*& table) {
  FreeMaps(s, PartitionView{0, nullptr, nullptr, nullptr, nullptr, {}, maps, 0});
  bbmcore::MarkTableFree(s.m_flashapi_p, table);
}

void ReadTable16(BadBlockMgr& s, const MpfPolicy& policy, Mpf16Members& m) {
  for (uint32_t n = 0; n < 16; ++n) {
    m.m_pszStartKey[n] = policy.keys->start[n];
    m.m_pszEndKey[n] = policy.keys->end[n];
    m.m_pszLengthKey[n] = policy.keys->length[n];
  }
  ReadTable(s, policy, m.View(), m.m_pszStartKey, m.m_pszEndKey, m.m_pszLengthKey);
}

void Prepare16(BadBlockMgr& s, const MpfPolicy& policy, Mpf16Members& m) {
  const PartitionView v = m.View();
  Validate(s, policy, v);
  ApplyProgramMap(s, policy, v, m.m_dwPartGap);
  AllocMaps(s, v, policy.mapMemoryText, policy.mapMemoryCode);
}

void Release16(BadBlockMgr& s, Mpf16Members& m) { Release(s, m.m_dwBlockMap, m.m_pSpecialBBmark); }

void ReadTable(BadBlockMgr& s, const MpfPolicy& policy, const PartitionView& v, const char* const* startKeys,
               const char* const* endKeys, const char* const* lengthKeys) {
  for (uint32_t n = 0; n < v.count; ++n) {
    char name[48];
    char key[64];
    PartitionName(policy, n, name, sizeof(name));
    // Optional keys leave what the caller preset.
    auto get = [&](const char* k, uint32_t* value) {
      if (policy.optionalKeys) {
        s.m_flashapi_p->SFValueGet(k, value);
      } else {
        s.SFValueGetPrivate(k, value, __LINE__, kFile);
      }
    };
    std::snprintf(key, sizeof(key), "%s Start", name);
    get(startKeys != nullptr ? startKeys[n] : key, &v.start[n]);
    std::snprintf(key, sizeof(key), "%s End", name);
    get(endKeys != nullptr ? endKeys[n] : key, &v.end[n]);
    std::snprintf(key, sizeof(key), "%s %s", name, policy.lengthKey);
    get(lengthKeys != nullptr ? lengthKeys[n] : key, &v.length[n]);
    if (v.attribute != nullptr) {
      std::snprintf(key, sizeof(key), "%s %s", name, policy.attributeKey);
      get(key, &v.attribute[n]);
    }
    if (policy.multiFormat21) {
      v.length[n] &= 0x7FFFFFFFu;
      s.EventLogF("%s Length = 0x%x\n", name, static_cast<unsigned>(v.length[n]));
    }
    if (policy.inPages) {
      const uint32_t ppb = s.m_pages_per_blk;
      v.start[n] /= ppb;
      v.end[n] /= ppb;
      v.length[n] = v.length[n] / ppb + (v.length[n] % ppb != 0 ? 1 : 0);
    }
    v.size[n] = v.end[n] - v.start[n] + 1;
    if (v.end[n] >= s.m_dev_blocks && v.end[n] != 0xFFFFFFFFu) {
      s.ErrorF(kFile, TC_JOB_SETUP, __LINE__, "%s", policy.endText);
      return;
    }
  }
}

void ReadPartitionKeys(BadBlockMgr& s, const char* prefixFmt, uint32_t number, uint32_t index, const KeyColumn* columns,
                       uint32_t n) {
  char prefix[48];
  std::snprintf(prefix, sizeof prefix, prefixFmt, static_cast<unsigned>(number));
  for (uint32_t c = 0; c < n; ++c) {
    char key[80];
    std::snprintf(key, sizeof key, "%s %s", prefix, columns[c].suffix);
    s.SFValueGetPrivate(key, &columns[c].values[index], __LINE__, kFile);
  }
}

void Validate(BadBlockMgr& s, const MpfPolicy& policy, const PartitionView& v) {
  const uint32_t blocks = s.m_dev_blocks;
  for (uint32_t n = 0; n < v.count; ++n) {
    if (!IsUsed(v, n)) {
      // The gap arithmetic needs the used partitions first, from partition 0 on.
      if (policy.progMap == ProgMap::kGaps && n == 0) RefuseTable(s, policy, __LINE__, n, "is unused");
      continue;
    }
    const uint32_t start = v.start[n];
    const uint32_t end = v.end[n];
    const uint64_t dataEnd = uint64_t{start} + v.length[n];
    if (policy.checkStartLength) {
      if (static_cast<int32_t>(start) < 0 || start > blocks) {
        s.ErrorF(kFile, TC_JOB_SETUP, __LINE__, "Partition Start Address is invalid value.");
        return;
      }
      if (static_cast<int32_t>(start + v.length[n]) < 0 || dataEnd > blocks) {
        s.ErrorF(kFile, TC_JOB_SETUP, __LINE__, "Partition Length is invalid value.");
        return;
      }
    }
    if (policy.refuseNoData && v.length[n] == 0) RefuseTable(s, policy, __LINE__, n, "holds no data");
    if (end >= blocks) RefuseTable(s, policy, __LINE__, n, "ends beyond the device");
    // The generic family's empty partition at the device's end (Start the
    // block count, End the last block, Length 0) holds and selects nothing.
    const bool emptyAtEnd = policy.checkStartLength && start == blocks && end == blocks - 1 && v.length[n] == 0;
    if (end < start && !emptyAtEnd) RefuseTable(s, policy, __LINE__, n, "ends before it starts");
    // Partition 0 placed block for block has no reserve to hold against.
    const bool reserved = !(n == 0 && policy.firstIdentity);
    if (policy.overflow == Overflow::kUnsigned && reserved && v.length[n] > v.size[n]) {
      RefuseTable(s, policy, __LINE__, n, "holds more data than blocks");
    }
    if (policy.progMap == ProgMap::kGaps && n > 0) {
      if (!IsUsed(v, n - 1)) RefuseTable(s, policy, __LINE__, n, "follows an unused partition");
      if (start <= v.end[n - 1]) RefuseTable(s, policy, __LINE__, n, "does not start above the one before it");
    }
    for (uint32_t m = 0; m < n; ++m) {
      if (IsUsed(v, m) && start <= v.end[m] && v.start[m] <= end) {
        char other[48];
        char why[80];
        PartitionName(policy, m, other, sizeof(other));
        std::snprintf(why, sizeof(why), "overlaps %s", other);
        RefuseTable(s, policy, __LINE__, n, why);
      }
    }
  }
}

void ApplyProgramMap(BadBlockMgr& s, const MpfPolicy& policy, const PartitionView& v, uint32_t* gap) {
  FlashProgAPI* api = s.m_flashapi_p;
  const uint32_t blocks = s.m_dev_blocks;
  switch (policy.progMap) {
    case ProgMap::kGaps: {
      // Highest index first, as the family always did: each index deselects
      // the blocks below its data run (and the last one the device's tail),
      // then commits.
      const uint32_t last = v.count - 1;
      for (uint32_t n = v.count; n-- > 0;) {
        uint32_t g = 0;
        if (!IsUsed(v, n)) {
          if (n > 0 && IsUsed(v, n - 1)) {
            g = blocks - (DataStart(v, n - 1) + v.length[n - 1]);
            for (uint32_t k = 1; k <= g; ++k) Deselect(s, blocks - k);
          }
        } else {
          const uint32_t first = DataStart(v, n);
          const uint32_t dataEnd = first + v.length[n];
          if (n == last) {
            const uint32_t above = policy.tail == Tail::kAfterData ? dataEnd : v.end[n] + 1;
            for (uint32_t b = blocks; b-- > above;) Deselect(s, b);
          }
          // A partition starting inside the one before's data (a table only
          // a scheme without Validate lets through) has no gap.
          const uint64_t below = n == 0 ? 0 : uint64_t{DataStart(v, n - 1)} + v.length[n - 1];
          g = first > below ? static_cast<uint32_t>(first - below) : 0;
          for (uint32_t k = 1; k <= g; ++k) Deselect(s, first - k);
        }
        if (gap != nullptr) gap[n] = g;
        if (!policy.oneCommit) api->SectorMapCommit();
      }
      if (policy.oneCommit) api->SectorMapCommit();
      return;
    }
    case ProgMap::kSelectData:
      for (uint32_t b = 0; b < blocks; ++b) Deselect(s, b);
      for (uint32_t n = 0; n < v.count; ++n) {
        if (!IsUsed(v, n)) continue;
        for (uint32_t b = v.start[n]; b < v.start[n] + v.length[n]; ++b) api->SectorSelectSet(SECTOR_MAP_PROG, b, 1);
      }
      api->SectorMapCommit();
      return;
    case ProgMap::kReserves: {
      for (uint32_t n = 0; n < v.count; ++n) {
        if (gap != nullptr) gap[n] = v.end[n] - (v.start[n] + v.length[n] - 1);
      }
      for (uint32_t b = 0; b < blocks; ++b) {
        bool keep = false;
        for (uint32_t n = 0; n < v.count && !keep; ++n) {
          const uint64_t stop =
              n == 0 && policy.keepFirstReserve ? uint64_t{v.end[0]} + 1 : uint64_t{v.start[n]} + v.length[n];
          keep = IsUsed(v, n) && b >= v.start[n] && b < stop;
        }
        if (!keep) Deselect(s, b);
      }
      api->SectorMapCommit();
      return;
    }
    case ProgMap::kDataWindow: {
      const uint32_t d = v.dataOffset;
      for (uint32_t b = 0; b < d && b < blocks; ++b) Deselect(s, b);
      for (uint32_t b = 0; b < blocks; ++b) {
        bool data = false;
        for (uint32_t n = 0; n < v.count && !data && b >= d; ++n) {
          const uint64_t first = uint64_t{v.start[n]} + d;
          data = IsUsed(v, n) && b >= first && b < first + v.length[n];
        }
        if (!data) Deselect(s, b);
      }
      api->SectorMapCommit();
      return;
    }
  }
}

void AllocMaps(BadBlockMgr& s, const PartitionView& v, const char* text, uint32_t code) {
  for (uint32_t i = 0; i < kSockets; ++i) {
    if (v.blockMap[i] != nullptr) continue;
    v.blockMap[i] = static_cast<uint32_t*>(s.m_flashapi_p->MemAlloc(4 * s.m_dev_blocks));
    if (v.blockMap[i] == nullptr) {
      s.ErrorF(kFile, code, __LINE__, "%s", text);
      return;
    }
  }
}

void FreeMaps(BadBlockMgr& s, const PartitionView& v) {
  for (uint32_t i = 0; i < kSockets; ++i) {
    if (v.blockMap[i] != nullptr) s.m_flashapi_p->MemFree(v.blockMap[i]);
    v.blockMap[i] = nullptr;
  }
}

namespace {

// DUT i's bad blocks as the walk sees them: the framework's list, or a
// renumbered one.
struct BadOf {
  const BadBlockMgr::BadBlkTable* table;
  const uint32_t* renumbered;
  uint32_t count;
  uint32_t operator[](uint32_t j) const { return table != nullptr ? table[j].bad_blk : renumbered[j]; }
};

uint32_t SameBlock(const BadBlockMgr&, uint32_t block) { return block; }

// Whether socket i was out before its walk: failed earlier in this set-up
// (its line and report are posted) or not in the set.
bool OutBefore(const BadBlockMgr& s, uint32_t i) {
  return ((s.FailedInSet() | ~::ActiveDUTMaskGet()) & (1u << i)) != 0;
}

// The overflow line for each partition of a socket in the walk, the report
// once (the socket is off after it). True when the report was answered 0.
bool Overflow(BadBlockMgr& s, const MpfPolicy& policy, const FmtInts<2>& text, uint32_t i, uint32_t n) {
  s.EventLogF(text, static_cast<int>(n), static_cast<int>(BadBlockMgr::SocketNumChange(i + 1)));
  return (::ActiveDUTMaskGet() & (1u << i)) != 0 && s.FailSocket(i, policy.overflowAddress, nullptr) == 0;
}

bool Listed(const BadOf& list, uint32_t b) {
  for (uint32_t j = 0; j < list.count; ++j) {
    if (list[j] == b) return true;
  }
  return false;
}

// One socket's walk: the placement rules below share its list and map, and
// gather whether a report was answered 0.
struct SocketWalk {
  BadBlockMgr& s;
  const MpfPolicy& policy;
  const PartitionView& v;
  uint32_t i;
  const BadOf& list;
  ToDevice toDevice;
  uint32_t* map;
  bool stop = false;

  bool outBefore = OutBefore(s, i);

  void Report(const FmtInts<2>& text, uint32_t n) {
    if (!outBefore) stop = Overflow(s, policy, text, i, n) || stop;
  }
  bool Bad(uint64_t b) const { return Listed(list, static_cast<uint32_t>(b)); }
  uint32_t Place(uint64_t b) const { return toDevice(s, static_cast<uint32_t>(b)); }
};

// Placement rules by a partition's Placement (see MpfCore.h) and by the
// view's hooks. Those placed on their own numbers (own, pairs, groups) have
// no reserve and no overflow test: a partition without a single good block
// (pair, group) is reported instead.

// kInPlace / kInPlacePairs: blocks (pairs) on their own numbers, a pair with
// a bad block without; false when none is good.
bool PlaceOwnNumbers(SocketWalk& w, uint32_t n, uint32_t step) {
  const PartitionView& v = w.v;
  bool any = false;
  for (uint64_t k = v.start[n]; k + step - 1 <= v.end[n] && k + step - 1 < w.s.m_dev_blocks; k += step) {
    bool good = true;
    for (uint32_t d = 0; d < step; ++d) good = good && !w.Bad(k + d);
    for (uint32_t d = 0; d < step; ++d) w.map[k + d] = good ? w.Place(k + d) : kNoBlock;
    any = any || good;
  }
  return any;
}

// kGroups: every block up to End on its own number; false when a group from
// Start holds no good block. The last group may reach past End: its blocks
// there get no block here, and TailGroupHeld judges them once every
// partition is placed.
bool PlaceGroups(SocketWalk& w, uint32_t n) {
  const PartitionView& v = w.v;
  const uint32_t step = v.groupSize != 0 ? v.groupSize : 1;
  for (uint64_t first = v.start[n]; first <= v.end[n] && first < w.s.m_dev_blocks; first += step) {
    bool any = false, past = false;
    for (uint64_t k = first; k < first + step && k < w.s.m_dev_blocks; ++k) {
      const bool good = !w.Bad(k);
      if (k > v.end[n]) {
        past = past || good;
        continue;
      }
      w.map[k] = good ? w.Place(k) : kNoBlock;
      any = any || good;
    }
    if (!any && !past) return false;
  }
  return true;
}

// Whether block b is where a selected logical block outside partition n is
// programmed on this socket.
bool ProgrammedByOther(const BadBlockMgr& s, const PartitionView& v, uint32_t n, const uint32_t* map, uint32_t b) {
  for (uint32_t l = 0; l < s.m_dev_blocks; ++l) {
    if (map[l] != b || (l >= v.start[n] && l <= v.end[n])) continue;
    if (s.m_flashapi_p->SectorSelectedGet(SECTOR_MAP_PROG, l)) return true;
  }
  return false;
}

// Whether partition n's last group keeps a good block: one up to End, or
// one past End that no other partition programs on this socket.
bool TailGroupHeld(const SocketWalk& w, uint32_t n) {
  const PartitionView& v = w.v;
  const uint32_t step = v.groupSize != 0 ? v.groupSize : 1;
  const uint64_t first = v.start[n] + uint64_t{(v.end[n] - v.start[n]) / step} * step;
  if (first + step - 1 <= v.end[n]) return true;  // cut nowhere: PlaceGroups judged it
  for (uint64_t k = first; k < first + step && k < w.s.m_dev_blocks; ++k) {
    if (w.Bad(k)) continue;
    if (k <= v.end[n] || !ProgrammedByOther(w.s, v, n, w.map, static_cast<uint32_t>(k))) return true;
  }
  return false;
}

// Block for block behind the data offset (partition 0 of firstIdentity, the
// view's inPlace partitions); a bad block simply has no block there.
void PlaceBlockForBlock(SocketWalk& w, uint32_t n) {
  const PartitionView& v = w.v;
  const uint32_t start = v.start[n];
  for (uint64_t t = 0; start + t <= v.end[n] && start + v.dataOffset + t < w.s.m_dev_blocks; ++t) {
    const uint64_t p = start + t;
    w.map[start + v.dataOffset + t] = w.Bad(p) ? kNoBlock : w.Place(p);
  }
}

// Pairs, or an allowance above the reserve, can leave data without a block
// where the count passed: the first such block is reported once.
void ReportUnplaced(SocketWalk& w, uint32_t n, uint64_t from, uint64_t to, const FmtInts<2>& text) {
  for (uint64_t k = from; k < to && k < w.s.m_dev_blocks; ++k) {
    if (w.map[k] != kNoBlock) continue;
    w.Report(text, n);
    return;
  }
}

// kDown: image block End - t on the t-th good block at or below End, never
// below Start.
void PlaceDown(SocketWalk& w, uint32_t n) {
  const int64_t start = w.v.start[n];
  int64_t p = w.v.end[n];
  for (int64_t log = w.v.end[n]; log >= start; --log) {
    while (p >= start && w.Bad(p)) --p;
    if (p < start) break;
    w.map[log] = w.Place(p--);
  }
}

// kSkip: image block `first` + t on the t-th good block at or after Start,
// while that lies within the partition. Inside the view's pair range two
// logical blocks go on two consecutive good blocks, a pair with a bad block
// passed as a whole.
void PlaceSkip(SocketWalk& w, uint32_t n, uint64_t first) {
  const PartitionView& v = w.v;
  const uint32_t blocks = w.s.m_dev_blocks;
  const uint32_t start = v.start[n];
  const uint32_t end = v.end[n];
  const BadOf& list = w.list;
  const uint32_t listed = list.count;
  const bool pairs = v.pairStart != kNoBlock && start <= v.pairStart && v.pairEnd <= end;
  // Outside the partitions a block may keep its own number; inside, what
  // the walk does not place has no block.
  for (uint64_t k = first; w.policy.identityFill && k <= first + (end - start) && k < blocks; ++k) w.map[k] = kNoBlock;
  uint32_t p = start;
  uint32_t j = 0;
  for (uint64_t log = first; log < blocks && p <= end;) {
    if (pairs && log >= v.pairStart && log + 1 <= v.pairEnd) {
      // With the pair, every listed block below the new counter is passed.
      while (j < listed && list[j] < p) ++j;
      while (j < listed && (list[j] == p || list[j] == p + 1)) {
        p += 2;
        while (j < listed && list[j] < p) ++j;
      }
      if (p >= end) break;
      w.map[log] = w.Place(p);
      w.map[log + 1] = w.Place(p + 1);
      log += 2;
      p += 2;
      continue;
    }
    while (j < listed && list[j] <= p) {
      if (list[j] == p) ++p;
      ++j;
    }
    if (p > end) break;
    w.map[log++] = w.Place(p++);
  }
}

// True when partition n's bad blocks on this socket pass its allowance
// (badCnt set on the way).
bool PastAllowance(SocketWalk& w, uint32_t n) {
  const PartitionView& v = w.v;
  uint32_t bad = 0;
  for (uint32_t j = 0; j < w.list.count; ++j) {
    if (w.list[j] >= v.start[n] && w.list[j] <= v.end[n]) ++bad;
  }
  v.badCnt[w.i][n] = bad;
  // A view with its own allowances may hold no sizes.
  auto byReserve = [&] {
    return w.policy.overflow == Overflow::kSigned ? int64_t{bad} > int64_t{v.size[n]} - int64_t{v.length[n]}
                                                  : bad > v.size[n] - v.length[n];
  };
  return v.maxBad == nullptr ? byReserve() : bad > v.maxBad[n] || (v.maxBadAlso && byReserve());
}

// A partition with a reserve (kSkip, kDown, and the view's inPlace ones):
// the allowance test and the view's checks first, then its rule. False when
// an assertion ends the walk.
bool PlaceReserved(SocketWalk& w, uint32_t n, Placement how) {
  const PartitionView& v = w.v;
  const uint32_t start = v.start[n];
  const uint32_t end = v.end[n];
  bool over = PastAllowance(w, n);
  if (v.beforeOverflow != nullptr) v.beforeOverflow(w.s, w.i, n);
  const bool inPlace = v.inPlace != nullptr && v.inPlace(v, n);
  const FmtInts<2>& text = inPlace && v.inPlaceOverflowText ? v.inPlaceOverflowText : w.policy.overflowText;
  // What does not fit a quiet partition is dropped on that socket.
  const bool quiet = start >= v.quietFrom;
  if (quiet) over = false;
  // The host's answer does not stop the walk: the map is built for a failed socket too.
  if (over) w.Report(text, n);
  if (v.partitionCheck != nullptr) v.partitionCheck(w.s, w.i, n);
  if (end >= w.s.m_dev_blocks) {
    w.s.ErrorF(kFile, TC_ASSERT, __LINE__, "%s", w.policy.assertEnd);
    return false;
  }
  const uint64_t first = v.logStart != nullptr ? v.logStart[n] : uint64_t{start} + v.dataOffset;
  if (static_cast<int32_t>(first) < 0) {
    w.s.ErrorF(kFile, TC_ASSERT, __LINE__, "%s", w.policy.assertStart);
    return false;
  }
  if (inPlace) {
    PlaceBlockForBlock(w, n);
    return true;
  }
  if (how == Placement::kDown) {
    PlaceDown(w, n);
    if (!over && !quiet) ReportUnplaced(w, n, DataStart(v, n), uint64_t{end} + 1, text);
    return true;
  }
  PlaceSkip(w, n, first);
  if (!over && !quiet) ReportUnplaced(w, n, first, first + v.length[n], text);
  return true;
}

bool Walk(BadBlockMgr& s, const MpfPolicy& policy, const PartitionView& v, uint32_t i, const BadOf& list,
          ToDevice toDevice) {
  SocketWalk w{s, policy, v, i, list, toDevice, v.blockMap[i]};
  for (uint32_t b = 0; b < s.m_dev_blocks; ++b) w.map[b] = policy.identityFill ? b : kNoBlock;
  for (uint32_t n = 0; n < v.count; ++n) v.badCnt[i][n] = 0;

  // An own-number rule that found no good block skips that rule's later partitions.
  Placement stopped = Placement::kSkip;
  for (uint32_t n = 0; n < v.count; ++n) {
    if (!IsUsed(v, n)) continue;
    const Placement how = v.placement != nullptr ? v.placement[n] : Placement::kSkip;
    bool placed = true;
    switch (how) {
      case Placement::kInPlace:
      case Placement::kInPlacePairs:
      case Placement::kGroups:
        if (how == stopped) continue;
        placed = how == Placement::kGroups ? PlaceGroups(w, n)
                                           : PlaceOwnNumbers(w, n, how == Placement::kInPlacePairs ? 2 : 1);
        if (!placed) {
          w.Report(policy.overflowText, n);
          stopped = how;
        }
        continue;
      case Placement::kSkip:
      case Placement::kDown: break;
    }
    if (n == 0 && policy.firstIdentity) {
      PlaceBlockForBlock(w, n);
      continue;
    }
    if (!PlaceReserved(w, n, how)) return w.stop;
  }
  for (uint32_t n = 0; n < v.count && stopped != Placement::kGroups; ++n) {
    if (IsUsed(v, n) && v.placement != nullptr && v.placement[n] == Placement::kGroups && !TailGroupHeld(w, n)) {
      w.Report(policy.overflowText, n);
      break;
    }
  }
  return w.stop;
}

// A socket that holds no part, for activeOnly: no block anywhere.
bool PassedOver(const BadBlockMgr& s, const PartitionView& v, uint32_t i) {
  if (!v.activeOnly || (::ActiveDUTMaskGet() & (1u << i)) != 0) return false;
  for (uint32_t b = 0; b < s.m_dev_blocks; ++b) v.blockMap[i][b] = kNoBlock;
  return true;
}

}  // namespace

bool MapBlocks(BadBlockMgr& s, const MpfPolicy& policy, const PartitionView& v) {
  bool stop = false;
  for (uint32_t i = 0; i < kSockets; ++i) {
    if (v.blockMap[i] == nullptr || PassedOver(s, v, i)) continue;
    const BadBlockMgr::BadBlkTable* table = s.m_bad_blk_list_p[i];
    stop = Walk(s, policy, v, i, BadOf{table, nullptr, table != nullptr ? s.m_bad_blk_cnt[i] : 0}, SameBlock) || stop;
  }
  return stop;
}

bool MapBlocks(BadBlockMgr& s, const MpfPolicy& policy, const PartitionView& v, const uint32_t* const* lists,
               const uint32_t* counts, ToDevice toDevice) {
  bool stop = false;
  for (uint32_t i = 0; i < kSockets; ++i) {
    if (v.blockMap[i] == nullptr || PassedOver(s, v, i)) continue;
    stop = Walk(s, policy, v, i, BadOf{nullptr, lists[i], lists[i] != nullptr ? counts[i] : 0}, toDevice) || stop;
  }
  return stop;
}

bool TableBlocksTaken(BadBlockMgr& s, const PartitionView& v, uint32_t dut, const uint32_t* tables, uint32_t count,
                      uint32_t address) {
  const uint32_t* map = v.blockMap[dut];
  if (map == nullptr || count > s.m_dev_blocks) return false;
  // A socket failed already (a partition over its reserve) has its line and report.
  if (((s.FailedInSet() | ~::ActiveDUTMaskGet()) & (1u << dut)) != 0) return true;
  for (uint32_t b = 0; b + count < s.m_dev_blocks; ++b) {
    if (map[b] == kNoBlock || !s.m_flashapi_p->SectorSelectedGet(SECTOR_MAP_PROG, b)) continue;
    bool taken = false;
    for (uint32_t k = 0; k < count && !taken; ++k) taken = map[b] == tables[k];
    if (!taken) continue;
    uint32_t n = 0;
    while (n < v.count && !(IsUsed(v, n) && v.start[n] <= b && b <= v.end[n])) ++n;
    s.FailSocket(dut, address, kTableTakenText, static_cast<int>(n),
                 static_cast<int>(BadBlockMgr::SocketNumChange(dut + 1)), static_cast<int>(map[b]));
    return true;
  }
  return false;
}

void Translate(BadBlockMgr& s, const PartitionView& v, uint32_t log, uint32_t* phys) {
  if (log >= s.m_dev_blocks) {
    s.ErrorF(kFile, TC_ADDR_RANGE, __LINE__, nullptr);
    return;
  }
  for (uint32_t i = 0; i < kSockets; ++i) phys[i] = v.blockMap[i] != nullptr ? v.blockMap[i][log] : kNoBlock;
}

void NullNoBlockPages(const BadBlockMgr& s, const PartitionView& v, uint32_t log, BadBlockMgr::DATA_MODE_E& mode,
                      uint8_t** ptr) {
  s.NullPagesWithoutBlock(v.blockMap, log, mode, ptr);
}

namespace {

BadBlockMgr::SpecialBBmark CodeByWidth(BadBlockMgr& s,
                                       const char* text = "device data width specified niether 16 nor 8!?") {
  if (s.m_dev_word_size == 1) return BadBlockMgr::BBMARK_CODE_LOW_GOOD;
  if (s.m_dev_word_size == 2) return BadBlockMgr::BBMARK_CODE_WORD_GOOD;
  s.ErrorF(kFile, TC_JOB_SETUP, __LINE__, "%s", text);
  return BadBlockMgr::BBMARK_CODE_SKIP;
}

}  // namespace

void BuildTrioTable(BadBlockMgr& s, BadBlockMgr::SpecialBBmark*& t, uint32_t entries, const TrioStyle& style) {
  if (t != nullptr) return;
  if (entries == 0) entries = s.m_spare_sz_words * s.m_dev_word_size;
  FlashProgAPI* api = s.m_flashapi_p;
  t = bbmcore::MarkTableNew(api, entries, entries - 1);
  uint32_t valid = 0;
  uint32_t offset = 0;
  uint32_t masks = 0;
  api->SFValueGet("Special BB Mark Valid", &valid);
  api->SFValueGet("Bad Block Marker Offset", &offset);
  api->SFValueGet("Bad Block Mark Masks", &masks);
  BadBlockMgr::SpecialBBmark code = style.widthText != nullptr ? CodeByWidth(s, style.widthText) : CodeByWidth(s);
  // x8: small pages of 512 bytes; x16: of 256 words.
  const bool small = s.m_page_size == (s.m_dev_word_size == 1 ? 512u : 256u);
  if (s.m_dev_word_size == 2 && valid != 0) {
    if (masks == 1) code = BadBlockMgr::BBMARK_CODE_LOW_GOOD;
    if (masks == 2) code = BadBlockMgr::BBMARK_CODE_HIGH_GOOD;
  }
  if (!(small && style.smallX8FiveOnly && s.m_dev_word_size == 1)) {
    bbmcore::MarkTablePut(api, t, entries - 1, 0, code);
  }
  if (small) bbmcore::MarkTablePut(api, t, entries - 1, 5, code);
  if (valid != 0) bbmcore::MarkTablePut(api, t, entries - 1, offset, code);
}

void BuildTrioTableForPages(BadBlockMgr& s, BadBlockMgr::SpecialBBmark*& t, bool upTo8192) {
  const uint32_t mainBytes = s.m_page_size * s.m_dev_word_size;
  if (mainBytes != 512 && mainBytes != 2048 && mainBytes != 4096 && !(upTo8192 && mainBytes == 8192)) {
    s.ErrorF(kFile, TC_JOB_SETUP, __LINE__, "Page Size is not supported");
    return;
  }
  BuildTrioTable(s, t);
}

void BuildListTable(BadBlockMgr& s, BadBlockMgr::SpecialBBmark*& t, const MarkList& x8, const MarkList& x16,
                    bool optional) {
  if (t != nullptr) return;
  const BadBlockMgr::SpecialBBmark code = CodeByWidth(s);
  const MarkList& l = s.m_dev_word_size == 2 ? x16 : x8;
  t = optional ? bbmcore::MarkTableTryNew(s.m_flashapi_p, l.entries, l.endAt)
               : bbmcore::MarkTableNew(s.m_flashapi_p, l.entries, l.endAt);
  for (uint32_t k = 0; k < l.count; ++k) bbmcore::MarkTablePut(s.m_flashapi_p, t, l.endAt, l.items[k], code);
}

void BuildPositionTable(BadBlockMgr& s, BadBlockMgr::SpecialBBmark*& t, bool halveOnX16) {
  if (t != nullptr) return;
  constexpr uint32_t kEnd = 63;
  FlashProgAPI* api = s.m_flashapi_p;
  t = bbmcore::MarkTableNew(api, kEnd + 1, kEnd);
  const uint32_t preset = (s.m_page_size == 512 && s.m_dev_word_size == 1) ? 5 : 0;
  uint32_t position = preset;
  api->SFValueGet("BB Mark position", &position);
  const BadBlockMgr::SpecialBBmark code = CodeByWidth(s);
  // The position counts bytes; an x16 table counts words.
  const uint32_t item = s.m_dev_word_size == 2 && halveOnX16 ? position / 2 : position;
  const char* const outside = "BB Mark position outside the mark table.";
  bbmcore::MarkTablePut(api, t, kEnd, preset, code, outside);
  bbmcore::MarkTablePut(api, t, kEnd, item, code, outside);
}

}  // namespace mpf
