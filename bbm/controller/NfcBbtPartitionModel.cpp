/*
 * Programs partitions that skip bad blocks and writes a table of those blocks, two bits per block,
 * into the top of the device; it can also read such tables back. Initialize reads and checks the
 * partitions, selects blocks and allocates buffers. BadBlocksReadNotify then turns the bad lists
 * into one logical-to-physical map per socket, which must exist before PageDataGet builds the
 * per-socket table pages. Read-back keeps its own state: BB_InitialHandleBBMark clears it,
 * BB_TableAnalyzeResult collects from the pages read, BB_GetBadBlockInfo decides. An NfcBbtPolicy
 * picks layout, placement, codes and texts throughout.
 */
#include "bbm/controller/NfcBbtPartitionModel.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "AlgImagePaging.h"
#include "AlgorithmTypes.h"
#include "bbm/controller/PartitionLines.h"
#include "bbm/core/ImageReach.h"
#include "bbm/core/MarkTable.h"
#include "bbm/core/ReadItems.h"
#include "bbm/core/TableReadback.h"
#include "bbm/partition/MpfCore.h"
#include "frame/ByteOrder.h"
#include "frame/LM_Phapi.h"
#include "platform/build.h"
#include "platform/kernel.h"

namespace {
constexpr const char* kFile = BBM_SRC_FILE("NfcBbtPartitionModel");  // host errors raised here name this file

constexpr uint32_t kUnused = 0xFFFFFFFFu;
constexpr uint32_t kNoBlock = BadBlockMgr::kNoBlock;
constexpr uint8_t kVersion = 0x01;
constexpr const char* kMalloc = "Malloc is not successful.";

}  // namespace

const uint8_t NfcBbtPartitionModel::kMainPattern[4] = {0x42, 0x62, 0x74, 0x30};
const uint8_t NfcBbtPartitionModel::kMirrorPattern[4] = {0x31, 0x74, 0x62, 0x42};

// Fills a policy for layouts whose map is one contiguous run in the main area and whose chunk
// codes stand together elsewhere in the page. The braces initialise by position, so their order
// must follow the member order of NfcBbtPolicy; the fields set by name afterwards are independent
// of it.
NfcBbtPolicy NfcBbtLaterPolicy(const NfcBbtLaterLayout& l) {
  NfcBbtPolicy p{
      {
          "Dut: %x Tbl:%x: Adding B.Blk# %4d loc:%4x dat:%2x %2x",
          "Added BB-TABLE in image.bin %d %d %x %x",
          nullptr,
          nullptr,
          nullptr,
          nullptr,
          "PageDataGet Blk:%d P:%d S:%d BBT-enabled? %X",
          "Mapped socket: %d  BB/PP-table blocks to: %d ",
          "Too many bad (%d) blocks in partition %d on DUT%d",
      },
      l.builtLine,
      l.dtorLine,
      true,  // settings
      NfcBbtPolicy::Placement::kLengthFromEnd,
      NfcBbtPolicy::Marks::kTrio,
      false,  // nothing pre-programmed
      true,   // prints the partition tables
      true,   // image data in pages 1 .. of the table blocks
      l.swapByHardware,
      "Partition length exceeds partition size.",
      "Not enough blocks in partition %d on DUT%d \n",
      "device data width specified nither 16 nor 8!?",
      "assert failed: endPart<m_dev_blocks",
      512,  // 512-byte chunks; the map is contiguous
      512,
      l.chunks,
      l.patternOffset,
      l.codeOffset,
      3,
      l.chunkCode,
      nullptr,  // no self-check of the code
      nullptr,
      4 * l.mainBytes,  // the map fills at most the main area
  };
  p.levelAsRead = true;
  p.readsBack = false;
  p.pageLineAlways = true;
  // Chunk k covers page bytes from k * 512, but its code goes to codeOffset + k * 3: chunk 2
  // starts at byte 1024 and has its code at codeOffset + 6.
  p.codeStride = 3;
  p.chunkLine = "ecc-tbl0Check %X %X %X %X   %X %X %X";
  p.mainBytes = l.mainBytes;
  return p;
}

NfcBbtPartitionModel::NfcBbtPartitionModel(const BB_SCHEME_PARAMS& p, const char* unitFile, const NfcBbtPolicy& policy)
    : BBMgr_Qualcomm(p, unitFile),
      m_dwPartStart{},
      m_dwPartEnd{},
      m_dwPartLength{},
      m_dwPartSize{},
      m_dwPartBadCnt{},
      m_pSpecialBBmark(nullptr),
      m_dwBlockMap{},
      m_pszLengthKey{},
      m_pszStartKey{},
      m_pszEndKey{},
      m_pTablePage{},
      m_nTableFoundPage(-1),
      m_pTableBadInfo(nullptr),
      m_dwTableBlock{},
      m_num_partitions(0),
      m_dwBbtEnabled(0),
      m_dwDebugLevel(1),
      m_szMsg{},
      m_policy(policy) {}

NfcBbtPartitionModel::~NfcBbtPartitionModel() {
  platform::kernel::DebugPrintf("%s", m_policy.dtorLine);
  FlashProgAPI* api = m_flashapi_p;
  qmp::FreeMaps(*this, m_dwBlockMap);
  SocketPagesFree(m_pTablePage);
  bbmcore::MarkTableFree(api, m_pSpecialBBmark);
  if (m_pTableBadInfo != nullptr) api->MemFree(m_pTableBadInfo);
  m_pTableBadInfo = nullptr;
}

// Raises the host error itself and still returns null, so a caller only has to test the pointer
// and stop.
uint8_t* NfcBbtPartitionModel::Alloc(uint32_t bytes, uint16_t line) {
  auto* p = static_cast<uint8_t*>(m_flashapi_p->MemAlloc(bytes));
  if (p == nullptr) ErrorF(kFile, TC_JOB_SETUP, line, kMalloc);
  return p;
}

// Formats into a fixed buffer, so a line longer than 255 characters is cut. The policy's settings
// flag sends it to the event log or to the kernel debug output.
void NfcBbtPartitionModel::Diag(const char* fmt, ...) const {
  char line[256];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(line, sizeof line, fmt, ap);
  va_end(ap);
  if (m_policy.settings)
    m_flashapi_p->EventLogPost(line);
  else
    platform::kernel::DebugPrintf("%s", line);
}

// Returns 1 when an allocation fails and 0 otherwise. Buffers are allocated only where the pointer
// is still null, so a repeated call keeps the ones it has. The steps at the end depend on each
// other: the partitions are read before the table area is checked, and both come before the blocks
// are selected.
int NfcBbtPartitionModel::Initialize() {
  FlashProgAPI* api = m_flashapi_p;
  // An absent "BBT Enabled" keeps the table on.
  m_dwBbtEnabled = 0;
  // With levelLate the level stays 0 here and MapBlocks reads it later.
  m_dwDebugLevel = m_policy.levelLate ? 0 : 1;
  if (m_policy.settings && !m_policy.levelLate) {
    api->SFValueGet("BBT Enabled", &m_dwBbtEnabled);
    api->SFValueGet("Debug Messages in Eventlog", &m_dwDebugLevel);
    // A configured 0 is raised to 1 unless the policy takes the level exactly as read.
    if (m_dwDebugLevel == 0 && !m_policy.levelAsRead) m_dwDebugLevel = 1;
  }
  if (m_policy.builtLine)
    EventLogF(m_policy.builtLine, platform::BuildDate(), platform::BuildTime(), m_dwBbtEnabled, m_dwDebugLevel);
  BadBlockMgr::Initialize();

  for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) {
    if (m_pTablePage[i] == nullptr && (m_pTablePage[i] = Alloc(m_page_sz_bytes, __LINE__)) == nullptr) return 1;
  }
  // One byte per device block, in which bit d means that the table of socket d lists the block.
  if (m_pTableBadInfo == nullptr && (m_pTableBadInfo = Alloc(m_dev_blocks, __LINE__)) == nullptr) return 1;
  qmp::SetKeys(qmp::ArraysOf(*this));

  ReadPartitions();
  CheckTableArea();
  SelectBlocks();
  if (!qmp::AllocMaps(*this, m_dwBlockMap, __LINE__, kMalloc)) return 1;
  BuildMarkTable();
  return 0;
}

// Reads the partitions in order and compares each one with its predecessor, so they have to
// ascend. Errors do not end the loop, and later partitions are still read and checked.
void NfcBbtPartitionModel::ReadPartitions() {
  const uint32_t N = m_dev_blocks;
  for (uint32_t n = 0; n < kParts; ++n) {
    qmp::Read(*this, qmp::ArraysOf(*this), n, __LINE__, kFile);
    // A partition without an End takes no part in the range checks; CheckTableArea reports it if
    // it is counted as used.
    if (m_dwPartEnd[n] == kUnused) continue;
    if (m_dwPartEnd[n] >= N) ErrorF(kFile, TC_JOB_SETUP, __LINE__, "Partition End Address exceeds device size.");
    if (m_dwPartEnd[n] < m_dwPartStart[n])
      ErrorF(kFile, TC_JOB_SETUP, __LINE__, "Partition Start address exceeds end address.");
    if (m_dwPartSize[n] < m_dwPartLength[n]) ErrorF(kFile, TC_JOB_SETUP, __LINE__, m_policy.lengthText);
    // An End of 0xFFFFFFFF in the entry before makes every Start fail this test, so a partition
    // that follows a gap is refused too. The loops over 0 .. m_num_partitions - 1 rely on the used
    // entries standing together at the front.
    if (n > 0 && m_dwPartStart[n] <= m_dwPartEnd[n - 1]) ErrorF(kFile, TC_JOB_SETUP, __LINE__, "Partition overlap.");
  }
  m_num_partitions = qmp::UsedCount(m_dwPartStart);
}

// The table pages are programmed through the last partition's selection and its map;
// a table the part cannot hold, or a last partition without the two top blocks, would
// write no table or fail every socket.
void NfcBbtPartitionModel::CheckTableArea() {
  for (uint32_t n = 0; n < m_num_partitions; ++n) {
    if (m_dwPartEnd[n] == kUnused)
      ErrorF(kFile, TC_JOB_SETUP, __LINE__, "Partition table not supported: QMP Partition %u has no End.", n + 1);
  }
  // The remaining checks concern only the table; without it the partitions may end anywhere in the
  // device.
  if (!TableOn()) return;
  const uint32_t capacity = m_policy.quarterMap ? m_page_size : m_policy.capacityBlocks;
  if (m_dev_blocks > capacity) {
    ErrorF(kFile, TC_JOB_SETUP, __LINE__, "Bad block table does not fit: %u blocks, room for %u.", m_dev_blocks,
           capacity);
  }
  // A layout for another page size would put its fields over the map or past the page.
  if (m_policy.mainBytes != 0 && m_mainarea_sz_bytes != m_policy.mainBytes) {
    ErrorF(kFile, TC_JOB_SETUP, __LINE__, "Bad block table does not fit: %u-byte main areas, the layout is for %u.",
           m_mainarea_sz_bytes, m_policy.mainBytes);
  }
  // Blocks N - 4 .. N - 1 must stay outside the partitions. With 1024 blocks the last End may be
  // 1019 at most, leaving 1020 .. 1023 to PlaceReserved.
  if (m_policy.placement == NfcBbtPolicy::Placement::kReservedFour) {
    if (m_num_partitions == 0 || m_dwPartEnd[m_num_partitions - 1] > m_dev_blocks - 5)
      ErrorF(kFile, TC_JOB_SETUP, __LINE__, "There are no enough blocks for BBTs.");
    return;
  }
  // The table in logical N - 1 is written only when that block is one of the image's.
  if (m_policy.lengthFillsLast) {
    // With no partitions this wraps to 0xFFFFFFFF, so the count has to be tested before last is
    // used as an index.
    const uint32_t last = m_num_partitions - 1;
    if (m_num_partitions == 0 || m_dwPartEnd[last] != m_dev_blocks - 1 || m_dwPartLength[last] != m_dwPartSize[last]) {
      ErrorF(kFile, TC_JOB_SETUP, __LINE__,
             "Partition table not supported: the last QMP Partition must end at block %u with its Length reaching it.",
             m_dev_blocks - 1);
    }
    return;
  }
  // Without a partition nothing places the tables: they would go to N - 1 and N - 2
  // whether bad or not, or not be written at all.
  if (m_num_partitions == 0) {
    ErrorF(kFile, TC_JOB_SETUP, __LINE__, "Partition table not supported: no QMP Partition is used.");
    return;
  }
  if (m_policy.tableJobChecked) bbmcore::ImageReachCheck(*this, m_dev_blocks - 2, m_dev_blocks - 1);
  const uint32_t last = m_num_partitions - 1;
  const bool four = m_policy.placement == NfcBbtPolicy::Placement::kFourFromEnd;
  // SelectBlocks selects downward from End: four blocks with kFourFromEnd, otherwise Length
  // blocks. The partition must span at least the four, or have a Length that covers both table
  // blocks.
  if (m_dwPartEnd[last] != m_dev_blocks - 1 || (four ? m_dwPartSize[last] < 4 : m_dwPartLength[last] < 2)) {
    ErrorF(kFile, TC_JOB_SETUP, __LINE__,
           four ? "Partition table not supported: QMP Partition %u must end at block %u and span the four table blocks."
                : "Partition table not supported: QMP Partition %u must end at block %u and hold the two table blocks.",
           last + 1, m_dev_blocks - 1);
  }
}

// Clears the whole program map first, so selections from an earlier run do not remain, then marks
// logical blocks and commits once at the end. Bad blocks play no part here because the numbers are
// logical.
void NfcBbtPartitionModel::SelectBlocks() {
  FlashProgAPI* api = m_flashapi_p;
  for (uint32_t b = 0; b < m_dev_blocks; ++b) api->SectorSelectSet(SECTOR_MAP_PROG, b, 0);
  const bool reserved = m_policy.placement == NfcBbtPolicy::Placement::kReservedFour;
  // When the last partition carries the table it is left out of the ordinary selection, which
  // counts up from Start. In the reserved placement the tables lie above the partitions, so the
  // last one is handled like the others.
  const uint32_t skipParts = TableOn() && m_num_partitions > 0 && !reserved ? m_num_partitions - 1 : m_num_partitions;
  for (uint32_t n = 0; n < skipParts; ++n) {
    if (!IsPartitionUsed(n)) continue;
    for (uint32_t k = 0; k < m_dwPartLength[n]; ++k) api->SectorSelectSet(SECTOR_MAP_PROG, m_dwPartStart[n] + k, 1);
  }
  if (skipParts != m_num_partitions) {
    const uint32_t last = m_num_partitions - 1;
    const uint32_t top = m_policy.placement == NfcBbtPolicy::Placement::kFourFromEnd ? 4 : m_dwPartLength[last];
    // Counts down from End so that the table blocks are included. An End of 1023 with a Length of
    // 10 selects 1014 .. 1023; kFourFromEnd selects 1020 .. 1023 whatever the Length.
    for (uint32_t k = 0; k < top; ++k) api->SectorSelectSet(SECTOR_MAP_PROG, m_dwPartEnd[last] - k, 1);
  }
  if (reserved) {
    api->SectorSelectSet(SECTOR_MAP_PROG, m_dev_blocks - 1, 1);
    api->SectorSelectSet(SECTOR_MAP_PROG, m_dev_blocks - 2, 1);
  }
  api->SectorMapCommit();
}

// Keeps a mark table that already exists. Otherwise the policy decides between two entries placed
// by a byte offset and the trio of settings for validity, offset and masks.
void NfcBbtPartitionModel::BuildMarkTable() {
  if (m_pSpecialBBmark != nullptr) return;
  FlashProgAPI* api = m_flashapi_p;
  constexpr uint32_t kEnd = kMarkEntries - 1;
  m_pSpecialBBmark = bbmcore::MarkTableNew(api, kMarkEntries, kEnd);
  if (m_pSpecialBBmark == nullptr) return;
  uint32_t valid = 0;
  uint32_t offset = 0;
  uint32_t masks = 0;
  const char* const outside = "Bad Block Marker Offset outside the mark table.";
  auto put = [&](uint32_t item, int16_t code) {
    bbmcore::MarkTablePut(api, m_pSpecialBBmark, kEnd, item, code, outside);
  };
  if (m_dev_word_size != 1 && m_dev_word_size != 2) {
    ErrorF(kFile, TC_JOB_SETUP, __LINE__, m_policy.widthText);
    return;
  }
  const bool x8 = m_dev_word_size == 1;
  if (m_policy.marks == NfcBbtPolicy::Marks::kOffsetOnly) {
    // Item 5 serves x8 parts with 512-byte pages and item 0 the others. offset starts from the
    // same value, so if the setting leaves it untouched both puts name the same place on an x8
    // part.
    const uint32_t item = x8 && m_page_size == 512 ? 5 : 0;
    offset = item;
    api->SFValueGet("Bad Block Marker Offset", &offset);
    const int16_t code = x8 ? BBMARK_CODE_LOW_GOOD : BBMARK_CODE_WORD_GOOD;
    put(item, code);
    // The offset is in bytes while an x16 part is addressed in words: offset 4 becomes item 2.
    put(x8 ? offset : offset / 2, code);
    return;
  }
  api->SFValueGet("Special BB Mark Valid", &valid);
  api->SFValueGet("Bad Block Marker Offset", &offset);
  api->SFValueGet("Bad Block Mark Masks", &masks);
  bbmcore::MarkTrioPut(api, m_pSpecialBBmark, kEnd, m_dev_word_size, m_page_size, valid, offset, masks);
}

void NfcBbtPartitionModel::BlockNumTranslate(uint32_t log, uint32_t* phys) {
  qmp::Translate(*this, m_dwBlockMap, log, phys, __LINE__, "Wrong Block # Passed In");
}

// Covers the whole device because the tables sit in logical blocks N - 1 and N - 2. What is really
// programmed is narrowed by the selection made in SelectBlocks.
uint32_t NfcBbtPartitionModel::NumBlocksProgGet() { return m_dev_blocks; }
uint32_t NfcBbtPartitionModel::NumBlocksReadGet() { return NumBlocksProgGet(); }

const uint8_t kNfcBbtMainSectorCode[9] = {0xC8, 0x7C, 0xA1, 0xAC, 0xF5, 0xD9, 0x62, 0xB7, 0xEB};
const uint8_t kNfcBbtMirrorSectorCode[9] = {0xC8, 0x2B, 0x8B, 0xC6, 0x30, 0x9A, 0xEB, 0x9B, 0x35};

// Maps start .. end upward, moving past bad blocks with a single pass over the list. The list must
// be in ascending order without duplicates, since an entry below the cursor would hold k in place
// and later bad blocks would be missed. Returns false after an assertion error.
bool NfcSkipPartition(const BadBlockMgr& s, uint32_t* map, const BadBlockMgr::BadListView& list, uint32_t start,
                      uint32_t end, const char* endAssert) {
  const uint32_t N = s.m_dev_blocks;
  if (end >= N) {
    s.ErrorF(kFile, TC_ASSERT, __LINE__, endAssert);
    return false;
  }
  // Catches start numbers of 0x80000000 and up, which include the 0xFFFFFFFF of an unused
  // partition.
  if (static_cast<int32_t>(start) < 0) {
    s.ErrorF(kFile, TC_ASSERT, __LINE__, "assert failed: logBlock>=0");
    return false;
  }
  uint32_t cursor = start;
  uint32_t k = 0;
  while (k < list.size() && list.first[k].bad_blk < start) ++k;
  // With start 10, end 13 and block 11 bad, 10 stays, 11 goes to 12, 12 to 13 and 13 to 14. The
  // tail can thus run past end; the first Length logical blocks stay inside as long as the bad
  // blocks do not exceed Size - Length, which MapBlocks checks.
  for (uint32_t log = start; log <= end; ++log) {
    while (k < list.size() && list.first[k].bad_blk == cursor) {
      ++cursor;
      ++k;
    }
    // Past the end of the device there is no block left, and the logical number gets kNoBlock.
    map[log] = cursor < N ? cursor : kNoBlock;
    ++cursor;
  }
  return true;
}

void NfcBbtPartitionModel::LevelRead() { m_flashapi_p->SFValueGet("Debug Messages in Eventlog", &m_dwDebugLevel); }

// Builds the map of each socket that has one, working from its bad list. Bad blocks are counted
// for all partitions before anything is placed, since PlaceFourFromEnd reports the count of the
// last one.
void NfcBbtPartitionModel::MapBlocks() {
  const uint32_t N = m_dev_blocks;
  if (m_policy.levelLate) LevelRead();
  const bool reserved = m_policy.placement == NfcBbtPolicy::Placement::kReservedFour;
  const bool table = TableOn() && m_num_partitions > 0 && !reserved;
  const uint32_t last = m_num_partitions - 1;
  for (uint32_t d = 0; d < MAX_SOCKET_NUM; ++d) {
    uint32_t* map = m_dwBlockMap[d];
    if (map == nullptr) continue;
    // Starts from identity, so blocks outside the partitions keep their own number.
    for (uint32_t b = 0; b < N; ++b) map[b] = b;
    const BadListView list = BadList(d);
    for (uint32_t j = 0; j < m_num_partitions; ++j) {
      m_dwPartBadCnt[d][j] = 0;
      if (!IsPartitionUsed(j)) continue;
      m_dwPartBadCnt[d][j] = qmp::BadIn(list, m_dwPartStart[j], m_dwPartEnd[j]);
      // Size - Length is the number of spare blocks. A partition of 100 blocks with Length 96
      // tolerates 4 bad ones; the fifth fails the socket.
      if (m_dwPartBadCnt[d][j] > m_dwPartSize[j] - m_dwPartLength[j]) {
        // The host's answer does not stop the mapping: the other sockets go on.
        FailSocket(d, 0, m_policy.overflowText, static_cast<int>(j), static_cast<int>(SocketNumChange(d + 1)));
      }
    }
    for (uint32_t j = 0; j < m_num_partitions; ++j) {
      // The partition that holds the table is filled from End downward below. An upward walk would
      // push its top logical blocks, the table blocks, out of the partition as soon as one block
      // was bad.
      if (!IsPartitionUsed(j) || (table && j == last)) continue;
      if (!NfcSkipPartition(*this, map, list, m_dwPartStart[j], m_dwPartEnd[j], m_policy.endAssert)) return;
    }
    if (reserved) PlaceReserved(d);
    if (table && m_policy.placement == NfcBbtPolicy::Placement::kFourFromEnd) PlaceFourFromEnd(d, last);
    if (table && m_policy.placement == NfcBbtPolicy::Placement::kLengthFromEnd) {
      // Downward from End: the two table blocks first, then the data below them.
      const int64_t start = m_dwPartStart[last];
      int64_t p = m_dwPartEnd[last];
      // The test decrements log, so the body runs for End down to Start and stops correctly at
      // Start 0. With End 1023 and block 1022 bad, 1023 stays, 1022 goes to 1021 and 1021 to 1020.
      for (uint32_t log = m_dwPartEnd[last] + 1; log-- > m_dwPartStart[last];) {
        while (p >= start && IsListedBad(d, static_cast<uint32_t>(p))) --p;
        // Once the good blocks are used up, the lowest logical blocks get kNoBlock; the tables at
        // the top were served first.
        map[log] = p >= start ? static_cast<uint32_t>(p--) : kNoBlock;
      }
      if (m_policy.texts.mapped && map[N - 1] != N - 1)
        Diag(m_policy.texts.mapped, 4 - static_cast<int>(d), static_cast<int>(map[N - 1]));
    }
  }
}

// The four table-area blocks from End down, each on the next good block below the one
// before; a drift of more than four blocks, or fewer than four placed above Start,
// fails the socket. The partition's other logical blocks continue the walk.
void NfcBbtPartitionModel::PlaceFourFromEnd(uint32_t d, uint32_t last) {
  uint32_t* map = m_dwBlockMap[d];
  const int64_t start = m_dwPartStart[last];
  int64_t p = m_dwPartEnd[last];
  uint32_t i = 0;
  uint32_t placed = 0;
  bool drift = false;
  for (uint32_t log = m_dwPartEnd[last] + 1; log-- > m_dwPartStart[last]; ++i) {
    while (p >= start && IsListedBad(d, static_cast<uint32_t>(p))) --p;
    const bool none = p < start;
    map[log] = none ? kNoBlock : static_cast<uint32_t>(p);
    if (i < 4 && !none) {
      ++placed;
      // Up to four blocks of shift are accepted: logical 1020 on 1016 passes, on 1015 it sets the
      // flag. Once set, the flag stays.
      drift = drift || int64_t{log} - p > 4;
      if (p != log && m_policy.texts.mappedFour)
        Diag(m_policy.texts.mappedFour, 4 - static_cast<int>(d), static_cast<int>(log), static_cast<int>(p));
    }
    if (!none) --p;
  }
  if (placed < 4 || drift) {
    const uint32_t bad = m_dwPartBadCnt[d][last];
    EventLogF(m_policy.texts.tooMany, static_cast<int>(bad), static_cast<int>(last),
              static_cast<int>(SocketNumChange(d + 1)));
    // The mask holds only the bit of socket d, so the other sockets go on.
    FailSockets(AlgorithmTypes::READ, static_cast<uint8_t>(1u << d), bad, 0x4444);
  }
}

// Main and mirror on the two highest good blocks of the four reserved above the
// partitions; a socket with fewer fails, its unfound table block keeping its number.
void NfcBbtPartitionModel::PlaceReserved(uint32_t d) {
  const uint32_t N = m_dev_blocks;
  uint32_t k = 0;
  for (; k < 2; ++k) {
    // k counts good blocks from the top with N - 4 as the floor. With 1024 blocks and 1023 bad,
    // the main table goes to 1022 and the mirror to 1021.
    const uint32_t p = NthGoodFromTop(d, k, N - 4);
    if (p == kNoBlock) break;
    m_dwBlockMap[d][N - 1 - k] = p;
  }
  if (k == 2) {
    EventLogF("SKT:%d BBT[0] mapped %d --> %d, BBT[1] mapped %d --> %d\n", 4 - static_cast<int>(d),
              static_cast<int>(N - 1), static_cast<int>(m_dwBlockMap[d][N - 1]), static_cast<int>(N - 2),
              static_cast<int>(m_dwBlockMap[d][N - 2]));
    return;
  }
  EventLogF("Too many bad (%d) blocks in BBTs reserved blocks on DUT%d", static_cast<int>(4 - k),
            static_cast<int>(SocketNumChange(d + 1)));
  // The search looked through all four blocks and found k good ones, so 4 - k are bad: one good
  // block gives a count of 3.
  FailSockets(AlgorithmTypes::READ, static_cast<uint8_t>(1u << d), 4 - k, 0x5555);
}

// The maps are built only after the base class has finished with the bad lists. If it returns
// true, that result is passed on and no map is built.
bool NfcBbtPartitionModel::BadBlocksReadNotify() {
  if (BadBlockMgr::BadBlocksReadNotify()) return true;
  MapBlocks();
  if (m_policy.printsTables && (!m_policy.tablesNeedLevel || Level(1)))
    PostPartitionTables(*this, m_num_partitions, true);
  return false;
}

void NfcBbtPartitionModel::PrintPartitionTable(int dut, int n) {
  PostPartitionRow(*this, kPartitionLineTexts.head, dut, n, m_dwPartStart, m_dwPartEnd, m_dwPartLength,
                   m_dwPartBadCnt[dut][n]);
}

void NfcBbtPartitionModel::PrintMappedBlocks(int dut) {
  PostMappedBlocks(*this, kPartitionLineTexts, dut, m_dwBlockMap[dut], m_policy.mappedLineAlways);
}

int NfcBbtPartitionModel::HasSpecialBBmark() { return 1; }
BadBlockMgr::SpecialBBmark* NfcBbtPartitionModel::GetSpecialBBmark() { return m_pSpecialBBmark; }
int NfcBbtPartitionModel::GetNumBlocksPreProg() { return m_policy.prePrograms ? 1 : 0; }

// Returns the logical number of the main table block and stores in phys where the map puts it, so
// the map must have been built before.
int NfcBbtPartitionModel::GetPreProgBlock(uint32_t, uint32_t* phys) {
  const uint32_t blk = m_dev_blocks - 1;
  BlockNumTranslate(blk, phys);
  EventLogF("PreProgram (BB-table) Block # %d ", static_cast<int>(blk));
  return static_cast<int>(blk);
}

// Supplies the page for a logical block. Ordinary pages come from the base class, and a table
// block's later pages are blank unless the policy allows image data there. Page 0 of a table block
// becomes a separate page per socket, because the bad blocks differ between sockets.
void NfcBbtPartitionModel::PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t** ptr,
                                       ImagePageInfo& ipi) {
  const NfcBbtPolicy& P = m_policy;
  const uint32_t N = m_dev_blocks;
  const bool tableBlock = TableOn() && (blk == N - 1 || blk == N - 2);
  if (tableBlock && page != 0 && !P.imageInTableBlocks) {
    // All buffers get the same 0xFF content, which is why the shared mode fits although the
    // pointers differ.
    for (uint8_t* b : m_pTablePage) std::memset(b, 0xFF, m_page_sz_bytes);
    mode = DATA_MODE_SHARED;
    for (uint32_t d = 0; d < MAX_SOCKET_NUM; ++d) ptr[d] = m_pTablePage[d];
  } else {
    BadBlockMgr::PageDataGet(blk, page, mode, ptr, ipi);
  }
  const bool topPage = page == 0 && (blk == N - 1 || blk == N - 2);
  if (topPage && P.texts.pageLine && (tableBlock || P.pageLineAlways)) {
    Diag(P.texts.pageLine, static_cast<int>(blk), static_cast<int>(page), m_page_sz_bytes, m_dwBbtEnabled);
  }
  if (tableBlock && page == 0) {
    // Saved first because the loop below overwrites ptr[0]. Reading it again for socket 1 would
    // copy the page of socket 0 instead of the image.
    uint8_t* shared = ptr[0];
    mode = DATA_MODE_PER_SOCKET;
    for (uint32_t d = 0; d < MAX_SOCKET_NUM; ++d) {
      if (P.fromImage && shared != nullptr) {
        std::memcpy(m_pTablePage[d], shared, m_page_sz_bytes);
      } else {
        std::memset(m_pTablePage[d], 0xFF, m_page_sz_bytes);
      }
      // This pointer remains only for inactive sockets; the active ones get their built page in
      // the next loop.
      ptr[d] = P.imageInTableBlocks ? shared : m_pTablePage[d];
    }
    const uint16_t active = ::ActiveDUTMaskGet();
    for (uint32_t d = 0; d < MAX_SOCKET_NUM; ++d) {
      if ((active & (1u << d)) == 0) continue;
      BuildTablePage(d, blk);
      ptr[d] = m_pTablePage[d];
    }
    // Page bytes 512 and 513 whatever the layout: where the pattern starts
    // elsewhere the line still shows those two bytes.
    if (Level(1) && ptr[0] != nullptr)
      Diag(P.texts.added, static_cast<int>(blk), static_cast<int>(page), ptr[0][512], ptr[0][513]);
  }
  // Comes last so that it works on the final mode and pointers, including those of the table
  // pages.
  NullPagesWithoutBlock(m_dwBlockMap, blk, mode, ptr);
}

// The codec checks itself on the freshly patterned sector 0 before any table is
// written with it.
bool NfcBbtPartitionModel::SelfCheck(uint8_t* pg, uint32_t blk, const uint8_t* expected) {
  const NfcBbtPolicy& P = m_policy;
  std::memcpy(pg + P.codeOffset, expected, P.codeBytes);
  uint8_t code[16];
  P.sectorCode(pg, code, 0);
  if (P.settings && Level(1) && P.sanityLine) {
    EventLogF(P.sanityLine, code[0], code[1], code[2], code[3], code[4], code[5], code[6], code[7], code[8]);
  } else if (P.settings && Level(1)) {
    EventLogF("ecc-SanityChk blk:%d  %X %X %X %X %X %X %X %X %X", static_cast<int>(blk), code[0], code[1], code[2],
              code[3], code[4], code[5], code[6], code[7], code[8]);
  }
  for (uint32_t k = 0; k < P.codeBytes; ++k) {
    if (code[k] != expected[k]) {
      EventLogF("BB-TABLE ECC Calculation Error! %X %X %X ", k, expected[k], code[k]);
      ErrorF(kFile, TC_DEVICE_SETUP, __LINE__, "Bbt0 Signature has wrong ECC value.");
      return false;
    }
  }
  // Returns the code area to its blank state, so the expected bytes do not linger in the page when
  // the map is added.
  std::memset(pg + P.codeOffset, 0xFF, P.codeBytes);
  return true;
}

// Turns the prepared buffer of socket d into its table page in a fixed order: pattern and version,
// map, byte order, then codes. The codes must follow the map since they cover its bytes. The
// buffer has to arrive filled with 0xFF or with the image page, because marking only clears bits.
void NfcBbtPartitionModel::BuildTablePage(uint32_t d, uint32_t blk) {
  const NfcBbtPolicy& P = m_policy;
  const uint32_t N = m_dev_blocks;
  uint8_t* pg = m_pTablePage[d];
  const bool main = blk == N - 1;
  uint8_t code[16];
  if (!P.fromImage) {
    std::memcpy(pg + P.patternOffset, main ? kMainPattern : kMirrorPattern, 4);
    pg[P.patternOffset + 4] = kVersion;
    const uint8_t* expected = main ? P.mainCode : P.mirrorCode;
    if (expected != nullptr && !SelfCheck(pg, blk, expected)) return;
  }

  for (const BadBlkTable& e : BadList(d)) {
    const uint32_t b = e.bad_blk;
    if (b >= N) continue;
    const uint32_t at = TableOffset(b / 4);
    // Two zero bits mean bad and two ones mean good. Block 1026 lies in map byte 256 at position
    // 2, so mask 0x30 is cleared and 0xFF becomes 0xCF. A block listed twice changes nothing more.
    pg[at] = static_cast<uint8_t>(pg[at] & ~(3u << (2 * (b % 4))));
    if (Level(P.addingLevel)) Diag(P.texts.adding, 4 - d, N - blk, static_cast<int>(b), at, pg[at], b % 4);
  }
  const bool x16 = m_dev_word_size == 2;
  // Without swapByHardware the bytes are exchanged before the codes are computed, so the codes
  // cover the swapped order.
  if (x16 && !P.swapByHardware) SwapEndianBuff(pg, m_page_sz_bytes);
  static constexpr FmtInts<10> kCheck[4] = {
      "ecc-tbl0Check blk:%d  %X %X %X %X %X %X %X %X %X", "ecc-tbl1Check blk:%d  %X %X %X %X %X %X %X %X %X",
      "ecc-tbl2Check blk:%d  %X %X %X %X %X %X %X %X %X", "ecc-tbl3Check blk:%d  %X %X %X %X %X %X %X %X %X"};
  static const uint32_t kCheckLevel[4] = {1, 2, 3, 3};
  // A policy without a fixed sector count gets as many as the map needs, rounded up: 4096 blocks
  // take 1024 map bytes, which is 2 sectors of 512, and 2048 blocks take 1.
  const uint32_t sectors = P.sectors != 0 ? P.sectors : (N / 4 + P.sectorData - 1) / P.sectorData;
  for (uint32_t k = 0; P.sectorCode != nullptr && k < sectors; ++k) {
    const uint32_t at = k * P.sectorBytes;
    P.sectorCode(pg, code, static_cast<int>(at));
    // With a stride the codes stand side by side from codeOffset; without one, each code lies at
    // codeOffset within its own sector.
    std::memcpy(pg + (P.codeStride != 0 ? P.codeOffset + k * P.codeStride : at + P.codeOffset), code, P.codeBytes);
    // The log forms exclude each other: the first one the policy defines is used, and the continue
    // skips the rest. They do not affect the page.
    if (P.chunkLine) {
      if (Level(1)) Diag(P.chunkLine, pg[0], pg[1], pg[2], pg[3], code[0], code[1], code[2]);
      continue;
    }
    if (P.rowLine) {
      if (Level(1)) {
        EventLogF(P.rowLine, static_cast<int>(d), static_cast<int>(k), code[0], code[1], code[2], code[3], code[4],
                  code[5], code[6], code[7], code[8], code[9]);
      }
      continue;
    }
    if (P.checkLines != nullptr) {
      if (k < 4 && P.checkLines[k] && Level(P.checkLevels[k])) {
        EventLogF(P.checkLines[k], code[0], code[1], code[2], code[3], code[4], code[5], code[6], code[7], code[8]);
      }
      continue;
    }
    if (P.settings && k < 4 && Level(kCheckLevel[k])) {
      EventLogF(kCheck[k], static_cast<int>(blk), code[0], code[1], code[2], code[3], code[4], code[5], code[6],
                code[7], code[8]);
    }
  }
  // Here the codes were computed on unswapped bytes, and the finished page, codes included, is
  // swapped in software only if the hardware does not offer it.
  if (x16 && P.swapByHardware && m_flashapi_p->HWFeatureGet(HWFEATURE_BYTE_SWAP) == 0)
    SwapEndianBuff(pg, m_page_sz_bytes);
}

void NfcBbtPartitionModel::SwapEndianBuff(uint8_t* buffer, uint32_t bytes) { SwapBytePairs(buffer, bytes); }

void NfcBbtPartitionModel::Flexmemcpy(uint8_t* dst, uint8_t* src, uint32_t count, uint8_t width) {
  // A width or count of 0 stands for the device's own: its data width, and the main plus spare
  // words of a whole page.
  if (width == 0) width = static_cast<uint8_t>(m_data_width_bits);
  if (count == 0) count = m_page_size + m_spare_sz_words;
  if (!bbmcore::ReadItemsCopy(dst, src, count, width)) ErrorF(kFile, TC_JOB_SETUP, __LINE__, "Flexmemcpy Error\n");
}

BadBlockMgr::BBMARK_STYLE_E NfcBbtPartitionModel::BB_QueryStyle() { return BBMARK_TABLE; }

int NfcBbtPartitionModel::BB_InitialHandleBBMark() {
  m_nTableFoundPage = -1;
  // A table found in an earlier device set says nothing about these parts.
  for (uint32_t& b : m_dwTableBlock) b = 0;
  if (m_pTableBadInfo != nullptr) std::memset(m_pTableBadInfo, 0, m_dev_blocks);
  return 1;
}

// Offers page 0 of the top kTablePages blocks, rising with index: index 0 is block N - kTablePages
// and the last index is N - 1. Any other index returns 0 and leaves blk and page untouched.
int NfcBbtPartitionModel::BB_TableQueryPage(int index, int& blk, int& page) {
  if (index >= static_cast<int>(kTablePages) || index < 0) return 0;
  blk = static_cast<int>(m_dev_blocks - kTablePages) + index;
  page = 0;
  return 1;
}

int NfcBbtPartitionModel::BB_TableGetNumPages() { return static_cast<int>(kTablePages); }

// Looks for a main table in the page just read from each active socket and merges what it lists.
// Returns 0 if the policy does not read back or the index is out of range, otherwise 1, whether or
// not a table was found.
int NfcBbtPartitionModel::BB_TableAnalyzeResult(int index, uint16_t** buffers) {
  const NfcBbtPolicy& P = m_policy;
  if (!P.readsBack) return 0;
  const uint32_t N = m_dev_blocks;
  const uint32_t blk = N - kTablePages + static_cast<uint32_t>(index);
  if ((Level(1) && index == 0) || (P.settings && Level(3) && index < 10))
    Diag(P.texts.searching, index, blk, m_page_size);
  if (index >= static_cast<int>(kTablePages) || index < 0) return 0;
  const uint16_t active = ::ActiveDUTMaskGet();
  for (uint32_t d = 0; d < MAX_SOCKET_NUM; ++d) {
    if ((active & (1u << d)) == 0 || buffers[d] == nullptr) continue;
    uint8_t* pg = m_pTablePage[d];
    Flexmemcpy(pg, reinterpret_cast<uint8_t*>(buffers[d]), 0, 0);
    if (Level(2)) {
      Diag(P.texts.hello, d, blk, index, m_page_size, active, d, pg[P.patternOffset], pg[P.patternOffset + 1]);
    }
    const uint8_t* at = pg + P.patternOffset;
    // Only the main pattern counts; a mirror page is passed over. The version must match and the
    // byte after it must still be 0xFF.
    if (std::memcmp(at, kMainPattern, 4) != 0 || at[4] != kVersion || at[5] != 0xFF) continue;
    if (Level(1)) Diag(P.texts.signature, 4 - d, static_cast<int>(blk), index);
    MergeTablePage(d, pg, blk, index);
    // A later match replaces the block remembered for this socket, whereas the bad blocks already
    // merged from an earlier one stay.
    m_dwTableBlock[d] = blk;
    m_nTableFoundPage = index;
  }
  return 1;
}

// Reverses the marking done in BuildTablePage and adds the result to m_pTableBadInfo. Bits are
// only ever set here, so several tables and sockets accumulate.
void NfcBbtPartitionModel::MergeTablePage(uint32_t d, const uint8_t* pg, uint32_t blk, int index) {
  const NfcBbtPolicy& P = m_policy;
  const uint32_t N = m_dev_blocks;
  FlashProgAPI* api = m_flashapi_p;
  // A map byte has 8 bits and a block needs 2, so the bound stops after N / 4 bytes: 1024 blocks
  // use bytes 0 .. 255.
  for (uint32_t k = 0; k < m_mainarea_sz_bytes && 8 * k < 2 * N; ++k) {
    const uint32_t off = TableOffset(k);
    if (off >= m_page_sz_bytes) break;
    const uint8_t v = pg[off];
    if (v == 0xFF) continue;
    for (uint32_t j = 0; j < 4; ++j) {
      // Only 00 counts as bad; 01 and 10 are treated like 11. Byte 256 with value 0xCF gives j =
      // 2, hence block 4 * 256 + 2 = 1026.
      if (((v >> (2 * j)) & 3u) != 0) continue;
      const uint32_t bad = 4 * k + j;
      // If N is not a multiple of 4, the last map byte has positions beyond the device.
      if (bad >= N) continue;
      if (bad != blk) {
        m_pTableBadInfo[bad] = static_cast<uint8_t>(m_pTableBadInfo[bad] | (1u << d));
        continue;
      }
      // A table that lists its own block: that block may still be erased and
      // programmed, so the table can be rewritten there.
      if (Level(P.ownBlockLevel)) {
        Diag(P.texts.ownBlock, 4 - d, static_cast<int>(blk), index,
             (P.sectorBytes - P.sectorData) * (k / P.sectorData));
      }
      if (!P.ownBlockSelects) continue;
      api->SectorSelectSet(SECTOR_MAP_ERASE, P.settings ? N - 1 : blk, 1);
      api->SectorSelectSet(SECTOR_MAP_PROG, P.settings ? N - 1 : blk, 1);
      api->SectorMapCommit();
    }
  }
}

int NfcBbtPartitionModel::BB_GetBadBlockInfo(uint8_t* info) {
  // A socket's table block is 0 until its table is found.
  uint32_t found = 0;
  // Builds the mask of sockets with a table: found on sockets 0 and 2 gives 5.
  for (uint32_t d = 0; d < MAX_SOCKET_NUM; ++d) found |= m_dwTableBlock[d] != 0 ? 1u << d : 0u;
  return bbmcore::DecideMixed(*this, info, m_pTableBadInfo, m_nTableFoundPage, found) ? 1 : 0;
}
