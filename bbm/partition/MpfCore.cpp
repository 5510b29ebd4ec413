#include "bbm/partition/MpfCore.h"

#include <cstdio>

#include "AlgorithmTypes.h"
#include "bbm/core/MarkTable.h"

namespace mpf {

#define MPF_KEYS(what)                                                                                         \
  {                                                                                                            \
    "QMP Partition 1 " what, "QMP Partition 2 " what, "QMP Partition 3 " what, "QMP Partition 4 " what,        \
        "QMP Partition 5 " what, "QMP Partition 6 " what, "QMP Partition 7 " what, "QMP Partition 8 " what,    \
        "QMP Partition 9 " what, "QMP Partition 10 " what, "QMP Partition 11 " what, "QMP Partition 12 " what, \
        "QMP Partition 13 " what, "QMP Partition 14 " what, "QMP Partition 15 " what, "QMP Partition 16 " what \
  }
const char* const kQmpStartKeys[16] = MPF_KEYS("Start");
const char* const kQmpEndKeys[16] = MPF_KEYS("End");
const char* const kQmpLengthKeys[16] = MPF_KEYS("Length");
#undef MPF_KEYS

namespace {

constexpr uint32_t kSockets = BadBlockMgr::MAX_SOCKET_NUM;

// "QMP Partition 3" for partition index n.
void PartitionName(const MpfSpec& spec, uint32_t n, char* out, size_t size) {
  std::snprintf(out, size, spec.keyPrefix, static_cast<unsigned>(n + spec.firstKey));
}

void RefuseTable(BadBlockMgr& s, const MpfSpec& spec, uint16_t line, uint32_t n, const char* why) {
  char name[48];
  PartitionName(spec, n, name, sizeof(name));
  s.ErrorF(TC_JOB_SETUP, line, "Partition table not supported: %s %s.", name, why);
}

void Deselect(BadBlockMgr& s, uint32_t b) { s.m_flashapi_p->SectorSelectSet(SECTOR_MAP_PROG, b, 0); }

}  // namespace

void ReadTable(BadBlockMgr& s, const MpfSpec& spec, const PartitionView& v, const char* const* startKeys,
               const char* const* endKeys, const char* const* lengthKeys) {
  for (uint32_t n = 0; n < v.count; ++n) {
    char name[48];
    char key[64];
    PartitionName(spec, n, name, sizeof(name));
    std::snprintf(key, sizeof(key), "%s Start", name);
    s.SFValueGetPrivate(startKeys != nullptr ? startKeys[n] : key, &v.start[n], __LINE__, s.UnitFile());
    std::snprintf(key, sizeof(key), "%s End", name);
    s.SFValueGetPrivate(endKeys != nullptr ? endKeys[n] : key, &v.end[n], __LINE__, s.UnitFile());
    std::snprintf(key, sizeof(key), "%s Length", name);
    s.SFValueGetPrivate(lengthKeys != nullptr ? lengthKeys[n] : key, &v.length[n], __LINE__, s.UnitFile());
    v.size[n] = v.end[n] - v.start[n] + 1;
    if (v.end[n] >= s.m_dev_blocks && v.end[n] != 0xFFFFFFFFu) {
      s.ErrorF(TC_JOB_SETUP, __LINE__, "Partition End Address exceeds device size.");
      return;
    }
  }
}

void Validate(BadBlockMgr& s, const MpfSpec& spec, const PartitionView& v) {
  const uint32_t blocks = s.m_dev_blocks;
  for (uint32_t n = 0; n < v.count; ++n) {
    if (!IsUsed(v, n)) {
      // The gap arithmetic needs the used partitions first, from partition 0 on.
      if (spec.progMap == ProgMap::kGaps && n == 0) RefuseTable(s, spec, __LINE__, n, "is unused");
      continue;
    }
    const uint32_t start = v.start[n];
    const uint32_t end = v.end[n];
    const uint64_t dataEnd = uint64_t{start} + v.length[n];
    if (spec.checkStartLength) {
      if (static_cast<int32_t>(start) < 0 || start > blocks) {
        s.ErrorF(TC_JOB_SETUP, __LINE__, "Partition Start Address is invalid value.");
        return;
      }
      if (static_cast<int32_t>(start + v.length[n]) < 0 || dataEnd > blocks) {
        s.ErrorF(TC_JOB_SETUP, __LINE__, "Partition Length is invalid value.");
        return;
      }
    }
    if (end >= blocks) RefuseTable(s, spec, __LINE__, n, "ends beyond the device");
    if (end < start) RefuseTable(s, spec, __LINE__, n, "ends before it starts");
    if (spec.overflow == Overflow::kUnsigned && v.length[n] > v.size[n]) {
      RefuseTable(s, spec, __LINE__, n, "holds more data than blocks");
    }
    if (spec.progMap == ProgMap::kGaps && n > 0) {
      if (!IsUsed(v, n - 1)) RefuseTable(s, spec, __LINE__, n, "follows an unused partition");
      if (start <= v.end[n - 1]) RefuseTable(s, spec, __LINE__, n, "does not start above the one before it");
    }
    for (uint32_t m = 0; m < n; ++m) {
      if (IsUsed(v, m) && start <= v.end[m] && v.start[m] <= end) {
        char other[48];
        char why[80];
        PartitionName(spec, m, other, sizeof(other));
        std::snprintf(why, sizeof(why), "overlaps %s", other);
        RefuseTable(s, spec, __LINE__, n, why);
      }
    }
  }
}

void ApplyProgramMap(BadBlockMgr& s, const MpfSpec& spec, const PartitionView& v, uint32_t* gap) {
  FlashProgAPI* api = s.m_flashapi_p;
  const uint32_t blocks = s.m_dev_blocks;
  switch (spec.progMap) {
    case ProgMap::kGaps: {
      // Highest index first, as the family always did: each index deselects
      // the blocks below its data run (and the last one the device's tail),
      // then commits.
      const uint32_t last = v.count - 1;
      for (uint32_t n = v.count; n-- > 0;) {
        uint32_t g = 0;
        if (!IsUsed(v, n)) {
          if (n > 0 && IsUsed(v, n - 1)) {
            g = blocks - (v.start[n - 1] + v.length[n - 1]);
            for (uint32_t k = 1; k <= g; ++k) Deselect(s, blocks - k);
          }
        } else {
          const uint32_t dataEnd = v.start[n] + v.length[n];
          if (n == last) {
            for (uint32_t b = blocks; b-- > dataEnd;) Deselect(s, b);
          }
          g = n == 0 ? v.start[0] : v.start[n] - (v.start[n - 1] + v.length[n - 1]);
          for (uint32_t k = 1; k <= g; ++k) Deselect(s, v.start[n] - k);
        }
        if (gap != nullptr) gap[n] = g;
        api->SectorMapCommit();
      }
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

void AllocMaps(BadBlockMgr& s, const PartitionView& v) {
  for (uint32_t i = 0; i < kSockets; ++i) {
    if (v.blockMap[i] != nullptr) continue;
    v.blockMap[i] = static_cast<uint32_t*>(s.m_flashapi_p->MemAlloc(4 * s.m_dev_blocks));
    if (v.blockMap[i] == nullptr) {
      s.ErrorF(TC_NO_MEMORY, __LINE__, "No enough memory m_dwBlockMap");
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

void MapBlocks(BadBlockMgr& s, const MpfSpec& spec, const PartitionView& v) {
  const uint32_t blocks = s.m_dev_blocks;
  for (uint32_t i = 0; i < kSockets; ++i) {
    uint32_t* map = v.blockMap[i];
    if (map == nullptr) continue;
    for (uint32_t b = 0; b < blocks; ++b) map[b] = kNoBlock;
    for (uint32_t n = 0; n < v.count; ++n) v.badCnt[i][n] = 0;
    const BadBlockMgr::BadBlkTable* list = s.m_bad_blk_list_p[i];
    const uint32_t listed = list != nullptr ? s.m_bad_blk_cnt[i] : 0;

    for (uint32_t n = 0; n < v.count; ++n) {
      if (!IsUsed(v, n)) continue;
      const uint32_t start = v.start[n];
      const uint32_t end = v.end[n];
      uint32_t bad = 0;
      for (uint32_t j = 0; j < listed; ++j) {
        if (list[j].bad_blk >= start && list[j].bad_blk <= end) ++bad;
      }
      v.badCnt[i][n] = bad;
      const bool over = spec.overflow == Overflow::kSigned ? int64_t{bad} > int64_t{v.size[n]} - int64_t{v.length[n]}
                                                           : bad > v.size[n] - v.length[n];
      if (over) {
        // The host's answer does not stop the walk: the map is built for a failed socket too.
        s.FailSocket(i, 0, spec.overflowText, static_cast<int>(n),
                     static_cast<int>(BadBlockMgr::SocketNumChange(i + 1)));
      }
      if (end >= blocks) {
        s.ErrorF(TC_ASSERT, __LINE__, "assert failed: endPart<m_dev_blocks");
        return;
      }
      if (static_cast<int32_t>(start) < 0) {
        s.ErrorF(TC_ASSERT, __LINE__, "assert failed: logBlock>=0");
        return;
      }
      // The walk stays inside the partition: an entry whose good block
      // would lie past End gets no block rather than another partition's.
      uint32_t p = start;
      uint32_t j = 0;
      for (uint64_t log = uint64_t{start} + v.dataOffset; log < blocks && p <= end; ++log) {
        while (j < listed && list[j].bad_blk <= p) {
          if (list[j].bad_blk == p) ++p;
          ++j;
        }
        if (p > end) break;
        map[log] = p++;
      }
    }
  }
}

void Translate(BadBlockMgr& s, const PartitionView& v, uint32_t log, uint32_t* phys) {
  if (log >= s.m_dev_blocks) {
    s.ErrorF(TC_ADDR_RANGE, __LINE__, nullptr);
    return;
  }
  for (uint32_t i = 0; i < kSockets; ++i) phys[i] = v.blockMap[i] != nullptr ? v.blockMap[i][log] : kNoBlock;
}

void NullNoBlockPages(const BadBlockMgr& s, const PartitionView& v, uint32_t log, BadBlockMgr::DATA_MODE_E& mode,
                      uint8_t** ptr) {
  if (log >= s.m_dev_blocks) return;
  for (uint32_t i = 0; i < kSockets; ++i) {
    if (v.blockMap[i] == nullptr || v.blockMap[i][log] != kNoBlock) continue;
    mode = BadBlockMgr::DATA_MODE_PER_SOCKET;
    ptr[i] = nullptr;
  }
}

namespace {

BadBlockMgr::SpecialBBmark CodeByWidth(BadBlockMgr& s) {
  if (s.m_dev_word_size == 1) return BadBlockMgr::BBMARK_CODE_LOW_GOOD;
  if (s.m_dev_word_size == 2) return BadBlockMgr::BBMARK_CODE_WORD_GOOD;
  s.ErrorF(TC_JOB_SETUP, __LINE__, "device data width specified niether 16 nor 8!?");
  return BadBlockMgr::BBMARK_CODE_SKIP;
}

}  // namespace

void BuildTrioTable(BadBlockMgr& s, BadBlockMgr::SpecialBBmark*& t) {
  if (t != nullptr) return;
  const uint32_t entries = s.m_spare_sz_words * s.m_dev_word_size;
  FlashProgAPI* api = s.m_flashapi_p;
  t = bbmcore::MarkTableNew(api, s.UnitFile(), entries, entries - 1);
  uint32_t valid = 0;
  uint32_t offset = 0;
  uint32_t masks = 0;
  api->SFValueGet("Special BB Mark Valid", &valid);
  api->SFValueGet("Bad Block Marker Offset", &offset);
  api->SFValueGet("Bad Block Mark Masks", &masks);
  BadBlockMgr::SpecialBBmark code = CodeByWidth(s);
  // x8: small pages of 512 bytes; x16: of 256 words.
  const bool small = s.m_page_size == (s.m_dev_word_size == 1 ? 512u : 256u);
  if (s.m_dev_word_size == 2 && valid != 0) {
    if (masks == 1) code = BadBlockMgr::BBMARK_CODE_LOW_GOOD;
    if (masks == 2) code = BadBlockMgr::BBMARK_CODE_HIGH_GOOD;
  }
  bbmcore::MarkTablePut(api, s.UnitFile(), t, entries - 1, 0, code);
  if (small) bbmcore::MarkTablePut(api, s.UnitFile(), t, entries - 1, 5, code);
  if (valid != 0) bbmcore::MarkTablePut(api, s.UnitFile(), t, entries - 1, offset, code);
}

void BuildFixedTable(BadBlockMgr& s, BadBlockMgr::SpecialBBmark*& t) {
  if (t != nullptr) return;
  // Nine codes, the end code from item 6 on.
  t = bbmcore::MarkTableNew(s.m_flashapi_p, s.UnitFile(), 9, 6);
  const BadBlockMgr::SpecialBBmark code = CodeByWidth(s);
  bbmcore::MarkTablePut(s.m_flashapi_p, s.UnitFile(), t, 6, 0, code);
  bbmcore::MarkTablePut(s.m_flashapi_p, s.UnitFile(), t, 6, 5, code);
}

void BuildPositionTable(BadBlockMgr& s, BadBlockMgr::SpecialBBmark*& t) {
  if (t != nullptr) return;
  constexpr uint32_t kEnd = 63;
  FlashProgAPI* api = s.m_flashapi_p;
  t = bbmcore::MarkTableNew(api, s.UnitFile(), kEnd + 1, kEnd);
  const uint32_t preset = (s.m_page_size == 512 && s.m_dev_word_size == 1) ? 5 : 0;
  uint32_t position = preset;
  api->SFValueGet("BB Mark position", &position);
  const BadBlockMgr::SpecialBBmark code = CodeByWidth(s);
  // The position counts bytes; an x16 table counts words.
  const uint32_t item = s.m_dev_word_size == 2 ? position / 2 : position;
  const char* const outside = "BB Mark position outside the mark table.";
  bbmcore::MarkTablePut(api, s.UnitFile(), t, kEnd, preset, code, outside);
  bbmcore::MarkTablePut(api, s.UnitFile(), t, kEnd, item, code, outside);
}

}  // namespace mpf
