#include "bbm/skip/BBMgr_Skip_iMX51_2Kpage.h"

#include <cstdio>
#include <vector>

#include "bbm/codec/Bch4M13.h"
#include "bbm/core/ImageReach.h"
#include "bbm/format/BlockMap2.h"
#include "bbm/format/LinuxMtdBbt.h"
#include "frame/LM_Phapi.h"
#include "platform/kernel.h"

namespace {

constexpr Fmt<> kNoMemory = "No Enough memory allocated\n";

}  // namespace

BBMgr_Skip_iMX51_2Kpage::BBMgr_Skip_iMX51_2Kpage(const BB_SCHEME_PARAMS& p)
    : BBMgr_Skip(p, BBM_SRC_FILE("BBMgr_Skip_iMX51_2Kpage")) {
  uint32_t v = 0;
  if (m_flashapi_p->SFValueGet("Bad Block Marker Offset", &v)) m_bb_mark_offset = v;
}

BBMgr_Skip_iMX51_2Kpage::~BBMgr_Skip_iMX51_2Kpage() {
  platform::kernel::DebugPrintf("BBMgr_Skip_iMX51_2Kpage: dtor\n");
  for (uint32_t*& map : m_pMap) {
    if (map != nullptr) m_flashapi_p->MemFree(map);
    map = nullptr;
  }
  if (m_pTables != nullptr) m_flashapi_p->MemFree(m_pTables);
  m_pTables = nullptr;
}

void BBMgr_Skip_iMX51_2Kpage::ECC_Skip_iMX51_8BYTE(const unsigned char* data, unsigned char* parity) {
  Bch4M13::ECC_Skip_iMX51_8BYTE(data, parity);
}

void BBMgr_Skip_iMX51_2Kpage::ReadPartitions() {
  uint32_t count = 0;
  SFValueGetPrivate("SMP Partition Number", &count, __LINE__, UnitFile());
  if (count > kMaxPartitions) ErrorF(TC_JOB_SETUP, __LINE__, "SMP Partition Number %u is above 16.", count);
  const uint64_t blockBytes = uint64_t{m_pages_per_blk} * m_mainarea_sz_bytes;
  // Logical blocks from here to N - 3 have no physical block: the skip
  // places N - max of them, and N - 2, N - 1 hold the tables.
  const uint64_t unplaced = m_dev_blocks > m_blk_bad_max ? m_dev_blocks - m_blk_bad_max : 0;
  m_PartitionCount = 0;
  for (uint32_t i = 1; i <= count; ++i) {
    char key[40];
    uint32_t start = 0, end = 0, length = 0;
    std::snprintf(key, sizeof key, "SMP Partition %u Start", i);
    SFValueGetPrivate(key, &start, __LINE__, UnitFile());
    std::snprintf(key, sizeof key, "SMP Partition %u End", i);
    SFValueGetPrivate(key, &end, __LINE__, UnitFile());
    std::snprintf(key, sizeof key, "SMP Partition %u Length", i);
    SFValueGetPrivate(key, &length, __LINE__, UnitFile());
    Partition& part = m_Partitions[i - 1];
    part.start = static_cast<uint32_t>(start / blockBytes);
    const uint64_t past = (uint64_t{end} + 1) / blockBytes;
    if (past == 0) {
      part.end = kNoBlock;
    } else if (past > m_dev_blocks) {
      ErrorF(TC_JOB_SETUP, __LINE__, "Partition End Address exceeds device size.");
    } else {
      part.end = static_cast<uint32_t>(past - 1);
    }
    part.length = static_cast<uint32_t>((uint64_t{length} + blockBytes - 1) / blockBytes);
    if (part.length != 0) {
      const uint64_t last = uint64_t{part.start} + part.length - 1;
      const uint64_t lo = part.start > unplaced ? part.start : unplaced;
      const uint64_t hi = last < uint64_t{m_dev_blocks} - 3 ? last : uint64_t{m_dev_blocks} - 3;
      if (last >= m_dev_blocks) ErrorF(TC_JOB_SETUP, __LINE__, "SMP Partition %u programs beyond the device.", i);
      if (m_dev_blocks >= 3 && lo <= hi) {
        ErrorF(TC_JOB_SETUP, __LINE__,
               "SMP Partition %u programs logical blocks %u ~ %u, which have no physical block.", i,
               static_cast<unsigned>(lo), static_cast<unsigned>(hi));
      }
    }
    m_PartitionCount = i;
  }
}

void BBMgr_Skip_iMX51_2Kpage::SelectBlocks() {
  FlashProgAPI* api = m_flashapi_p;
  // Every part gets its tables: a partition reaching the device's last block
  // leaves its blocks past the data out, not the two table blocks.
  const uint64_t tables = m_dev_blocks >= 2 ? m_dev_blocks - 2 : 0;
  uint64_t next = 0;
  for (uint32_t i = 0; i < m_PartitionCount; ++i) {
    const Partition& part = m_Partitions[i];
    const uint64_t on = uint64_t{part.start} + part.length;
    for (uint64_t b = part.start; b < on && b < m_dev_blocks; ++b)
      api->SectorSelectSet(SECTOR_MAP_PROG, uint32_t(b), 1);
    const uint64_t end = part.end == kNoBlock ? 0 : uint64_t{part.end} + 1;
    for (uint64_t b = on; b < end && b < tables; ++b) api->SectorSelectSet(SECTOR_MAP_PROG, uint32_t(b), 0);
    next = end > on ? end : on;
  }
  if (next > tables) next = tables;
  for (uint64_t b = next; b < m_dev_blocks; ++b) {
    api->SectorSelectSet(SECTOR_MAP_PROG, uint32_t(b), b + 2 >= m_dev_blocks ? 1 : 0);
  }
  api->SectorMapCommit();
}

int BBMgr_Skip_iMX51_2Kpage::Initialize() {
  const int r = BBMgr_Skip::Initialize();
  ReadPartitions();
  if (m_mainarea_sz_bytes != 2048) {
    platform::kernel::DebugPrintf("BBM Skip_iMX51_2Kpage only support device with 2048 bytes page size.\n");
    ErrorF(TC_ADDR_RANGE, __LINE__, nullptr);
    return 1;
  }
  if (bbmformat::BlockMap2Bytes(m_dev_blocks) > bbmformat::MtdBbtImx51Capacity(m_page_sz_bytes)) {
    ErrorF(TC_JOB_SETUP, __LINE__, "The bad block table of %u blocks does not fit in one page.", m_dev_blocks);
  }
  // The tables are written with the image's page 0 of the two top blocks.
  bbmcore::ImageReachCheck(*this, m_dev_blocks - 2, m_dev_blocks - 1);
  for (uint32_t*& map : m_pMap) {
    if (map == nullptr) map = static_cast<uint32_t*>(m_flashapi_p->MemAlloc(m_dev_blocks * 4));
    if (map == nullptr) ErrorF(TC_JOB_SETUP, __LINE__, kNoMemory);
  }
  SelectBlocks();
  if (m_pTables == nullptr) m_pTables = static_cast<uint8_t*>(m_flashapi_p->MemAlloc(8 * m_page_sz_bytes));
  if (m_pTables == nullptr) ErrorF(TC_JOB_SETUP, __LINE__, kNoMemory);
  return r;
}

void BBMgr_Skip_iMX51_2Kpage::BuildTables() {
  std::vector<uint8_t> map(bbmformat::BlockMap2Bytes(m_dev_blocks));
  for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) {
    bbmformat::BlockMap2Clear(map.data(), m_dev_blocks);
    for (const BadBlkTable& e : BadList(i)) bbmformat::BlockMap2Mark(map.data(), m_dev_blocks, e.bad_blk);
    for (bool mirror : {true, false}) {
      bbmformat::MtdBbtImx51PageBuild(Table(i, mirror), m_page_sz_bytes, map.data(), static_cast<uint32_t>(map.size()),
                                      mirror);
    }
  }
}

bool BBMgr_Skip_iMX51_2Kpage::BadBlocksReadNotify() {
  if (BBMgr_Skip::BadBlocksReadNotify()) return true;
  const uint32_t n = m_dev_blocks;
  const uint32_t placed = n > m_blk_bad_max ? n - m_blk_bad_max : 0;
  // The highest logical block the program map selects below the tables.
  uint32_t highest = kNoBlock;
  for (uint32_t b = 0; b < placed && b + 2 < n; ++b) {
    if (m_flashapi_p->SectorSelectedGet(SECTOR_MAP_PROG, b)) highest = b;
  }
  bool stop = false;
  for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) {
    uint32_t* map = m_pMap[i];
    for (uint32_t b = 0; b < n; ++b) map[b] = kNoBlock;
    // A data block never goes onto a table block: where the walk reaches
    // them the socket has no block for it.
    for (uint32_t b = 0; b < placed; ++b) {
      const uint64_t p = SkipTranslate(i, b, 0);
      if (p + 2 >= n) break;
      map[b] = static_cast<uint32_t>(p);
    }
    if (n >= 2) map[n - 2] = n - 2;
    if (n >= 1) map[n - 1] = n - 1;
    if ((::ActiveDUTMaskGet() & (1u << i)) == 0) continue;
    // The tables' places are fixed and a bad block is never programmed.
    const uint32_t skt = SocketNumChange(i + 1);
    uint32_t answer = 1;
    if (IsListedBad(i, n - 1) || IsListedBad(i, n - 2)) {
      answer = FailSocket(i, 0, "Bad block table block %u or %u is bad on Skt%u", n - 2, n - 1, skt);
    } else if (highest != kNoBlock && map[highest] == kNoBlock) {
      answer = FailSocket(i, 0, "Not enough good blocks on Skt%u for logical block %u below the bad block tables", skt,
                          highest);
    }
    if (answer == 0) stop = true;
  }
  BuildTables();
  return stop;
}

void BBMgr_Skip_iMX51_2Kpage::BlockNumTranslate(uint32_t log, uint32_t* phys) {
  for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) {
    phys[i] = m_pMap[i] != nullptr && log < m_dev_blocks ? m_pMap[i][log] : kNoBlock;
  }
}

void BBMgr_Skip_iMX51_2Kpage::PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t** ptr,
                                          ImagePageInfo& ipi) {
  BadBlockMgr::PageDataGet(blk, page, mode, ptr, ipi);
  if (page != 0 || m_pTables == nullptr || blk + 2 < m_dev_blocks || blk >= m_dev_blocks) return;
  const bool mirror = blk == m_dev_blocks - 2;
  mode = DATA_MODE_PER_SOCKET;
  for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) ptr[i] = Table(i, mirror);
}

BBM_REGISTER_CLASS(197, "BBMgr_Skip_iMX51_2Kpage", BBMgr_Skip_iMX51_2Kpage)
