// Scheme 111 "Samsung PocketMory Filesystem".
#include "bbm/remap/BBMgr_SAM_PocketMory.h"

#include <algorithm>
#include <cstring>

#include "AlgorithmTypes.h"
#include "bbm/codec/PocketMorySpareEcc.h"
#include "bbm/core/ServedSockets.h"
#include "frame/LM_Phapi.h"

namespace {

const char* const kStartKeys[7] = {"PocketMory 1 Start", "PocketMory 2 Start", "PocketMory 3 Start",
                                   "PocketMory 4 Start", "PocketMory 5 Start", "PocketMory 6 Start",
                                   "PocketMory 7 Start"};
const char* const kEndKeys[7] = {"PocketMory 1 End", "PocketMory 2 End", "PocketMory 3 End", "PocketMory 4 End",
                                 "PocketMory 5 End", "PocketMory 6 End", "PocketMory 7 End"};
const char* const kLengthKeys[7] = {"PocketMory 1 Length", "PocketMory 2 Length", "PocketMory 3 Length",
                                    "PocketMory 4 Length", "PocketMory 5 Length", "PocketMory 6 Length",
                                    "PocketMory 7 Length"};
const char* const kOptionKeys[7] = {"PocketMory 1 Option", "PocketMory 2 Option", "PocketMory 3 Option",
                                    "PocketMory 4 Option", "PocketMory 5 Option", "PocketMory 6 Option",
                                    "PocketMory 7 Option"};

}  // namespace

int BBMgr_SAMSUNG_Pocketmory::Initialize() {
  BadBlockMgr::Initialize();
  // The TOC-status page is page 126 of the bank's first block.
  if (m_pages_per_blk < 127) ErrorF(TC_JOB_SETUP, __LINE__, "Page 126 needs 127 pages per block.");
  const uint32_t mainBytes = m_mainarea_sz_bytes;
  if (mainBytes < bbmformat::kVflCxtBytes || m_spare_sz_bytes < PocketMorySpareEcc::SpareBytesNeeded(mainBytes)) {
    ErrorF(TC_JOB_SETUP, __LINE__, "The PocketMory pages do not fit this page size.");
  }
  const uint32_t d = m_dev_blocks;
  for (uint32_t p = 0; p < kParts; ++p) {
    SFValueGetPrivate(kStartKeys[p], &m_dwPartStart[p], __LINE__, UnitFile());
    SFValueGetPrivate(kEndKeys[p], &m_dwPartEnd[p], __LINE__, UnitFile());
    SFValueGetPrivate(kLengthKeys[p], &m_dwPartLength[p], __LINE__, UnitFile());
    SFValueGetPrivate(kOptionKeys[p], &m_dwPartOption[p], __LINE__, UnitFile());
    // End names the last block of the partition.
    if (m_dwPartEnd[p] >= d) ErrorF(TC_JOB_SETUP, __LINE__, "Partition End Address exceeds device size.");
  }
  const uint32_t o1 = m_dwPartOption[0];
  m_dwTotBankNum = ((o1 & 0x0F000000u) != 0 ? 2 : 1) * ((o1 & 0xF0000000u) != 0 ? 2 : 1);
  m_dwPlanes = (o1 & 0x000F0000u) != 0 ? 2 : 1;
  // Further banks have no rule for their system block, pairs and context block.
  if (m_dwTotBankNum != 1) ErrorF(TC_JOB_SETUP, __LINE__, "Only one PocketMory bank is supported.");
  m_dwBankLogStart[0] = 0;
  m_dwBankPhyStart[0] = 0;

  // The table, bitmap and TOC status hold fixed counts; the pads need the partitions in order.
  for (uint32_t n = 1; n <= kParts; ++n) {
    const bool inOrder = uint64_t{S(n)} + L(n) <= uint64_t{E(n)} + 1 && (n == 1 || S(n) > E(n - 1));
    if (!inOrder) ErrorF(TC_JOB_SETUP, __LINE__, "PocketMory partition %u is out of order or overlaps.", n);
  }
  if (S(7) - S(6) > bbmformat::kVflCxtEntries)
    ErrorF(TC_JOB_SETUP, __LINE__, "The PocketMory pool exceeds 800 blocks.");
  if (d > bbmformat::kVflCxtBitmapBlocks)
    ErrorF(TC_JOB_SETUP, __LINE__, "PocketMory devices above 16,384 blocks are not supported.");
  if (S(6) - S(5) > 8) ErrorF(TC_JOB_SETUP, __LINE__, "The PocketMory context area exceeds 8 blocks.");
  // The system and context areas carry one block each and the pool none: their other
  // blocks stand in for the mapped one.
  if (L(2) > 1 || L(5) > 1 || L(6) != 0) {
    ErrorF(TC_JOB_SETUP, __LINE__, "PocketMory partitions 2 and 5 hold at most one image block, 6 none.");
  }

  FlashProgAPI* api = m_flashapi_p;
  const auto deselect = [&](uint32_t b) { api->SectorSelectSet(SECTOR_MAP_PROG, b, 0); };
  m_dwPad[0] = S(1);
  for (uint32_t n = 2; n <= 6; ++n) m_dwPad[n - 1] = S(n) - (S(n - 1) + L(n - 1));
  m_dwPad[6] = E(7) - (S(7) + L(7)) + 1;
  for (uint32_t n = kParts; n >= 1; --n) {
    if (n <= 6) {
      for (uint32_t k = 1; k <= m_dwPad[n - 1]; ++k) deselect(S(n) - k);
    } else {
      for (uint32_t b = E(7) + 1; b-- > S(7) + L(7);) deselect(b);
      // The pool carries replacements only.
      for (uint32_t b = S(6); b < S(7); ++b) deselect(b);
    }
    api->SectorSelectSet(SECTOR_MAP_PROG, S(5), 1);
    api->SectorSelectSet(SECTOR_MAP_PROG, 0, 1);
  }
  api->SectorMapCommit();

  for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) {
    if (m_pdwBlockMap[i] == nullptr) m_pdwBlockMap[i] = static_cast<uint32_t*>(api->MemAlloc(4 * d));
    if (m_pdwBlockMap[i] == nullptr) ErrorF(TC_JOB_SETUP, __LINE__, "Not enough memory for the block maps");
    for (uint32_t b = 0; b < d; ++b) m_pdwBlockMap[i][b] = kNoBlock;
  }
  SocketPagesAlloc(m_pPageBuf, m_dev_page_sz_bytes, __LINE__);
  return 0;
}

void BBMgr_SAMSUNG_Pocketmory::BlockNumTranslate(uint32_t log, uint32_t* phys) {
  for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) {
    phys[i] = log < m_dev_blocks && m_pdwBlockMap[i] != nullptr ? m_pdwBlockMap[i][log] : kNoBlock;
  }
}

bool BBMgr_SAMSUNG_Pocketmory::Drop(uint32_t i) {
  for (uint32_t b = 0; b < m_dev_blocks; ++b) m_pdwBlockMap[i][b] = kNoBlock;
  return bbmcore::DropServed(*this, m_served, i);
}

bool BBMgr_SAMSUNG_Pocketmory::BadBlocksReadNotify() {
  if (BadBlockMgr::BadBlocksReadNotify()) return true;
  bool stop = false;
  for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) {
    // A socket the framework failed kept only part of its list.
    m_served[i] = bbmcore::ListKept(*this, i);
    const uint32_t sys = m_dwBankPhyStart[0];
    if (CheckInitialBad(sys, i) != 0) continue;
    EventLogF("System block is bad, %d bad block in socket %d \n", static_cast<int>(sys),
              static_cast<int>(SocketNumChange(i + 1)));
    stop = Drop(i) || stop;
  }
  if (stop) return true;
  return MapBlocks();
}

void BBMgr_SAMSUNG_Pocketmory::MakeVFLCxtLs() {
  const uint32_t d = m_dev_blocks;
  const uint32_t poolBlocks = S(7) - S(6);
  for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) {
    bbmformat::PocketMoryVFLCxt& c = m_VFLCxt[i];
    c = bbmformat::PocketMoryVFLCxt{};
    c.bank = 0;
    const uint32_t q = S(7) / m_dwPlanes;
    for (uint32_t k = 0; k < 65; ++k) c.contextBlocks[k] = k < 10 ? static_cast<uint16_t>(q + k) : 0xFFFF;
    std::memset(c.table, 0, sizeof(c.table));
    std::memset(c.bitmap, 0xFF, sizeof(c.bitmap));
    std::memset(c.tocStatus, 0xFF, sizeof(c.tocStatus));
    uint32_t bad = 0;
    for (uint32_t x = S(6); x < S(7); ++x) {
      if (CheckInitialBad(x, i) != 0) continue;
      c.table[x - S(6)] = 0xFFFF;
      ++bad;
    }
    // Bad blocks of partitions 4 and 7 take the free entries in turn; the pool check
    // has made sure they fit.
    uint32_t u = 0;
    const auto take = [&](uint32_t x) {
      ++bad;
      while (u < poolBlocks && c.table[u] == 0xFFFF) ++u;
      if (u < poolBlocks) c.table[u++] = static_cast<uint16_t>(x);
      bbmformat::VflCxtMarkBad(c, x);
    };
    for (uint32_t x = S(4); x < S(5); ++x) {
      if (CheckInitialBad(x, i) == 0) take(x);
    }
    for (uint32_t x = S(5); x < S(6); x += m_dwPlanes) {
      const bool isBad = CheckInitialBad(x, i) == 0;
      c.tocStatus[(x - S(5)) / 2] = isBad ? 1 : 0;
      if (isBad) ++bad;
    }
    for (uint32_t x = S(7); x < d; ++x) {
      if (CheckInitialBad(x, i) == 0) take(x);
    }
    c.badCount = static_cast<uint16_t>(bad);
    c.usableCount = static_cast<uint16_t>(m_dwPlanes == 2 ? bad - bad / 2 : bad);
  }
}

// Partition 4 or 7 (the Part's loop: pairs from Start while k <= Start + Length):
// a bad block on the pool block its table entry names.
void BBMgr_SAMSUNG_Pocketmory::Replace(uint32_t i, uint32_t first, uint32_t length) {
  uint32_t* map = m_pdwBlockMap[i];
  const bbmformat::PocketMoryVFLCxt& c = m_VFLCxt[i];
  const uint32_t poolBlocks = S(7) - S(6);
  for (uint64_t k = first; k <= uint64_t{first} + length; k += 2) {
    for (uint64_t x = k; x <= k + 1 && x < m_dev_blocks; ++x) {
      uint32_t p = static_cast<uint32_t>(x);
      if (CheckInitialBad(p, i) == 0) {
        for (uint32_t u = 0; u < poolBlocks; ++u) {
          if (c.table[u] != x) continue;
          p = S(6) + u;
          break;
        }
      }
      map[x] = p;
    }
  }
}

bool BBMgr_SAMSUNG_Pocketmory::MapBlocks() {
  MakeVFLCxtLs();
  bool stop = false;
  const uint32_t d = m_dev_blocks;
  FlashProgAPI* api = m_flashapi_p;
  for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) {
    if (!m_served[i]) continue;
    const int socket = static_cast<int>(SocketNumChange(i + 1));
    uint32_t* map = m_pdwBlockMap[i];
    for (uint32_t k = 0; k < d; ++k) map[k] = k;
    const BadListView list = BadList(i);
    const auto listedIn = [&](uint64_t lo, uint64_t hi) {  // lo <= b < hi
      return static_cast<uint32_t>(std::count_if(
          list.begin(), list.end(), [&](const BadBlkTable& e) { return e.bad_blk >= lo && e.bad_blk < hi; }));
    };
    if (uint64_t{E(2)} - S(2) - L(2) + 1 < listedIn(S(2), uint64_t{E(2)} + 1)) {
      EventLogF("Not enough blocks in TOC on DUT%d \n", socket);
      if ((::ActiveDUTMaskGet() & (1u << i)) != 0 && FailSocket(i, 0, nullptr) == 0) stop = true;
    }
    // Every bad block that takes an entry needs a good pool block.
    const uint32_t goodPool = S(7) - S(6) - listedIn(S(6), S(7));
    if (listedIn(S(4), S(5)) + listedIn(S(7), d) > goodPool) {
      EventLogF("Not enough blocks in VFS reserved area on DUT%d \n", socket);
      stop = Drop(i) || stop;
      continue;
    }
    uint32_t k = S(2);
    while (k < E(2) && CheckInitialBad(k, i) == 0) ++k;
    map[S(2)] = k;
    // Partition 3's data on pairs of good blocks inside the partition.
    uint32_t j = S(3);
    for (uint64_t b = S(3); b <= uint64_t{S(3)} + L(3) && b + 1 <= E(3); b += 2) {
      if (CheckInitialBad(static_cast<uint32_t>(b), i) == 0 || CheckInitialBad(static_cast<uint32_t>(b + 1), i) == 0) {
        continue;
      }
      map[j] = static_cast<uint32_t>(b);
      map[j + 1] = static_cast<uint32_t>(b + 1);
      j += 2;
    }
    Replace(i, S(4), L(4));
    for (uint32_t u = 0; u < 4; ++u) {
      if (m_VFLCxt[i].tocStatus[u] != 0) continue;
      m_VFLCxt[i].contextIndex = (u + 3) % 4;
      map[S(5)] = S(5) + u;
      break;
    }
    Replace(i, S(7), L(7));
    // No image block may land on a bad block: partition 3's data unpacked, or a bad
    // block the rules keep on its number.
    for (uint32_t b = 0; b < NumBlocksProgGet() && b < d; ++b) {
      const bool unpacked = b >= j && b < S(3) + L(3);
      if (!api->SectorSelectedGet(SECTOR_MAP_PROG, b) || (!unpacked && CheckInitialBad(map[b], i) != 0)) continue;
      EventLogF("No good block for logical block %d on DUT%d \n", static_cast<int>(b), socket);
      stop = Drop(i) || stop;
      break;
    }
  }
  return stop;
}

void BBMgr_SAMSUNG_Pocketmory::PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t** ptr,
                                           ImagePageInfo& ipi) {
  BadBlockMgr::PageDataGet(blk, page, mode, ptr, ipi);
  const bool toc = blk == m_dwBankLogStart[0] && page == 126;
  const bool cxt = blk == m_dwBankLogStart[0] + S(5) && page == 0;
  if (toc || cxt) {
    mode = DATA_MODE_PER_SOCKET;
    for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) {
      uint8_t* p = m_pPageBuf[i];
      if (toc) {
        bbmformat::PocketMoryTocStatusPage(p, m_mainarea_sz_bytes, m_spare_sz_bytes, m_VFLCxt[i]);
      } else {
        bbmformat::PocketMoryVflContextPage(p, m_mainarea_sz_bytes, m_spare_sz_bytes, m_VFLCxt[i]);
      }
      ptr[i] = p;
    }
  } else if (mode == DATA_MODE_SHARED && ptr[0] != nullptr) {
    const uint8_t* d = ptr[0];
    if (std::all_of(d, d + m_page_sz_bytes, [](uint8_t v) { return v == 0xFF; })) ptr[0] = nullptr;
  }
  // A socket without a block gets no data.
  NullPagesWithoutBlock(m_pdwBlockMap, blk, mode, ptr);
}

BBMgr_SAMSUNG_Pocketmory::~BBMgr_SAMSUNG_Pocketmory() {
  for (uint32_t*& map : m_pdwBlockMap) {
    if (map != nullptr) m_flashapi_p->MemFree(map);
    map = nullptr;
  }
  SocketPagesFree(m_pPageBuf);
}

BBM_REGISTER_CLASS(111, "BBMgr_SAM_PocketMory", BBMgr_SAMSUNG_Pocketmory)
