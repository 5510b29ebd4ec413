// Scheme 302 "MP BBT with 12BitECC".
#include "bbm/remap/BBMgr_MP_BBT_with_12BitECC.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "AlgorithmTypes.h"
#include "bbm/core/ReservePool.h"
#include "bbm/core/ServedSockets.h"
#include "bbm/format/MpBbtTablePage.h"
#include "frame/LM_Phapi.h"

int BBMgr_MP_BBT_with_12BitECC::Initialize() {
  BadBlockMgr::Initialize();
  m_dwPoolBlocks = m_dev_blocks * 5 / 100;
  if (m_pbBadMask == nullptr) m_pbBadMask = new (std::nothrow) uint8_t[m_dev_blocks]();
  if (m_pbBadMask == nullptr) ErrorF(TC_JOB_SETUP, __LINE__, "Not Enough Available Memory.");
  for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) {
    FlashProgAPI* api = m_flashapi_p;
    if (m_dwBlockMap[i] == nullptr) m_dwBlockMap[i] = static_cast<uint32_t*>(api->MemAlloc(4 * m_dev_blocks));
    if (m_dwBlockMap[i] == nullptr) ErrorF(TC_NO_MEMORY, __LINE__, "No engoht memory for m_dwBlockMap\n");
    if (m_bBBTPageBuff[i] == nullptr) m_bBBTPageBuff[i] = static_cast<uint8_t*>(api->MemAlloc(m_dev_page_sz_bytes));
    if (m_bBBTPageBuff[i] == nullptr) ErrorF(TC_NO_MEMORY, __LINE__, "No engoht memory for m_bBBTPageBuff\n");
    if (m_BB_RP_Table[i] == nullptr) m_BB_RP_Table[i] = static_cast<uint32_t*>(api->MemAlloc(4 * m_dwPoolBlocks + 4));
    if (m_BB_RP_Table[i] == nullptr) ErrorF(TC_NO_MEMORY, __LINE__, "No engoht memory for m_BB_RP_Table\n");
    for (uint32_t b = 0; b < m_dev_blocks; ++b) m_dwBlockMap[i][b] = kNoBlock;
  }
  if (m_dev_word_size != 1) ErrorF(TC_JOB_SETUP, __LINE__, "Current only support 8 bit device.");
  if (m_page_size != 2048 || m_spare_sz_words != 128)
    ErrorF(TC_JOB_SETUP, __LINE__, "Current only support 2048+128 8bit.");
  if (m_dev_blocks > 4096) {
    ErrorF(TC_JOB_SETUP, __LINE__, "Unsupport dev_block.currently only support <= 4096: page buff should change in SW");
  }

  SFValueGetPrivate("MP BBT Totoal Partition:", &m_dwTotalPartitions, __LINE__, UnitFile());
  // The maps use partitions 3 and 4; more partitions than blocks is no table of this device.
  const uint32_t n = m_dwTotalPartitions;
  if (n < 5 || n > m_dev_blocks) {
    ErrorF(TC_JOB_SETUP, __LINE__, "Partition table not supported: MP BBT Totoal Partition: must be 5 to %u.",
           static_cast<unsigned>(m_dev_blocks));
  }
  delete[] m_part_p;
  m_part_p = new (std::nothrow) Partition[n];
  if (m_part_p == nullptr) ErrorF(TC_JOB_SETUP, __LINE__, "Not Enough Available Memory. for m_part_p");
  std::memset(m_part_p, 0xFF, sizeof(Partition) * n);
  for (uint32_t k = 2; k <= n - 1; ++k) {
    Partition& p = m_part_p[k - 1];
    char key[64];
    const struct {
      const char* word;
      uint32_t* value;
    } keys[] = {{"Attribute", &p.Attribute}, {"Start", &p.Start}, {"End", &p.End}, {"Length", &p.Length}};
    for (const auto& f : keys) {
      std::snprintf(key, sizeof(key), "MP BBT Partition %u %s", static_cast<unsigned>(k), f.word);
      SFValueGetPrivate(key, f.value, __LINE__, UnitFile());
    }
  }
  const Partition& p3 = m_part_p[2];
  const Partition& p4 = m_part_p[3];
  // Partition 4 keeps its block numbers: it must lie above the skipped blocks and below the pool.
  if (p3.Start > p3.End || p4.Start < p3.End || p4.End < p4.Start || p4.End > NumBlocksProgGet()) {
    ErrorF(TC_JOB_SETUP, __LINE__,
           "Partition table not supported: MP BBT Partitions 3 and 4 must lie in order below the pool.");
  }

  FlashProgAPI* api = m_flashapi_p;
  for (uint32_t k = n - 1; k >= 2; --k) {
    const Partition& p = m_part_p[k - 1];
    if (p.Start == 0xFFFFFFFFu) continue;
    for (uint64_t b = uint64_t{p.Start} + p.Length; b + 1 <= p.End && b < m_dev_blocks; ++b) {
      if (api->SectorSelectedGet(SECTOR_MAP_PROG, static_cast<uint32_t>(b))) {
        api->SectorSelectSet(SECTOR_MAP_PROG, static_cast<uint32_t>(b), 0);
      }
    }
    api->SectorMapCommit();
  }
  for (uint32_t b = 1; b <= 2; ++b) {
    if (!api->SectorSelectedGet(SECTOR_MAP_PROG, b)) api->SectorSelectSet(SECTOR_MAP_PROG, b, 1);
  }
  api->SectorMapCommit();
  // Only the skipped blocks and partition 4 have a block.
  for (uint32_t b = 0; b < NumBlocksProgGet(); ++b) {
    const bool mapped = b < p3.End || (b >= p4.Start && b < p4.End);
    if (!mapped && api->SectorSelectedGet(SECTOR_MAP_PROG, b)) {
      ErrorF(TC_JOB_SETUP, __LINE__, "Logical block %u is selected outside the mapped partitions.",
             static_cast<unsigned>(b));
    }
  }
  return 0;
}

uint32_t BBMgr_MP_BBT_with_12BitECC::NumBlocksProgGet() { return m_dev_blocks - m_dev_blocks * 5 / 100; }

void BBMgr_MP_BBT_with_12BitECC::BlockNumTranslate(uint32_t log, uint32_t* phys) {
  for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) {
    phys[i] = log < m_dev_blocks && m_dwBlockMap[i] != nullptr ? m_dwBlockMap[i][log] : kNoBlock;
  }
}

int BBMgr_MP_BBT_with_12BitECC::BB_InitialHandleBBMark() {
  if (m_pbBadMask != nullptr) std::memset(m_pbBadMask, 0, m_dev_blocks);
  m_bTableValid = 1;
  return 1;
}

int BBMgr_MP_BBT_with_12BitECC::BB_MarkQueryPage(int index, int blk, int& page, uint16_t* expected, uint16_t* masks) {
  page = index;
  for (uint32_t k = 0; k < m_page_sz_words; ++k) {
    masks[k] = 0xFFFF;
    expected[k] = 0xFFFF;
  }
  masks[512] = 0xFF00;
  expected[512] = 0x00;
  if (TablePage(index, blk)) {
    masks[513] = 0xFF00;
    expected[512] = expected[513] = bbmformat::kMpBbtMark;
  }
  return 1;
}

uint16_t BBMgr_MP_BBT_with_12BitECC::BB_MarkAnalyzePageResult(int index, int blk, uint16_t* words) {
  const uint8_t active = static_cast<uint8_t>(::ActiveDUTMaskGet() & 0xF);
  // A table page is bad where its marks differ, any other page where byte 512 reads 0x00.
  const uint8_t bad = TablePage(index, blk) ? static_cast<uint8_t>((words[512] | words[513]) & active)
                                            : static_cast<uint8_t>(~words[512] & active);
  if (bad != 0 && m_pbBadMask != nullptr && blk >= 0 && static_cast<uint32_t>(blk) < m_dev_blocks) {
    m_pbBadMask[blk] |= bad;
    if (TablePage(index, blk)) m_bTableValid = 0;
  }
  return 0;
}

int BBMgr_MP_BBT_with_12BitECC::BB_GetBadBlockInfo(uint8_t* map) {
  if (m_bTableValid != 1 || m_pbBadMask == nullptr) return 0;
  std::memcpy(map, m_pbBadMask, m_dev_blocks);
  return 1;
}

bool BBMgr_MP_BBT_with_12BitECC::Drop(uint32_t i) {
  for (uint32_t b = 0; b < m_dev_blocks; ++b) m_dwBlockMap[i][b] = kNoBlock;
  return bbmcore::DropServed(*this, m_served, i);
}

bool BBMgr_MP_BBT_with_12BitECC::BadBlocksReadNotify() {
  bool stop = BadBlockMgr::BadBlocksReadNotify();
  for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) {
    // A socket the framework failed kept only part of its list.
    m_served[i] = bbmcore::ListKept(*this, i);
    if (!m_served[i]) {
      for (uint32_t b = 0; b < m_dev_blocks; ++b) m_dwBlockMap[i][b] = kNoBlock;
      continue;
    }
    const BadListView list = BadList(i);
    if ((::ActiveDUTMaskGet() & (1u << i)) == 0 || list.size() == 0 || list.first[0].bad_blk > 2) continue;
    // The Part's rule posts no line for it.
    stop = Drop(i) || stop;
  }
  if (stop) return true;
  stop = MakeBRTable();
  stop = MapBlock() || stop;
  GenBBTPage();
  return stop;
}

bool BBMgr_MP_BBT_with_12BitECC::MakeBRTable() {
  bool stop = false;
  const uint32_t d = m_dev_blocks, p = m_dwPoolBlocks;
  for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) {
    if (!m_served[i]) continue;
    if (m_bad_blk_cnt[i] > p) {
      EventLogF("Found too many bad blocks: %d, on DUT%d, max allowed is %d \n", static_cast<int>(m_bad_blk_cnt[i]),
                static_cast<int>(SocketNumChange(i + 1)), static_cast<int>(p));
      stop = Drop(i) || stop;
      continue;
    }
    // Only the pool's good blocks replace, from the top.
    bbmcore::ReservePool pool(bbmcore::BadSet::OfDut(*this, i), {d - p, d - 1});
    m_poolGood[i] = 0;
    uint32_t b = 0;
    while (m_poolGood[i] < p && pool.TakeTop(&b)) m_BB_RP_Table[i][m_poolGood[i]++] = b;
  }
  return stop;
}

bool BBMgr_MP_BBT_with_12BitECC::MapBlock() {
  bool stop = false;
  const uint32_t d = m_dev_blocks;
  const Partition& p3 = m_part_p[2];
  const Partition& p4 = m_part_p[3];
  for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) {
    if (!m_served[i]) continue;
    const int socket = static_cast<int>(SocketNumChange(i + 1));
    const bbmcore::BadSet bad = bbmcore::BadSet::OfDut(*this, i);
    uint32_t* map = m_dwBlockMap[i];
    for (uint32_t b = 0; b < d; ++b) map[b] = kNoBlock;
    const auto listed = [&](uint64_t b) { return b >= d || bad.Has(static_cast<uint32_t>(b)); };

    // The skipped blocks, with four pairs on consecutive good blocks.
    const int64_t c3 = bad.CountIn(p3.Start, p3.Start + p3.Length);
    bool over3 = int64_t{p3.End} - p3.Start - p3.Length + 1 < c3;
    bool pairFailed = false;
    uint64_t phys = 0;
    for (uint32_t log = 0; log < p3.End && !pairFailed; ++log) {
      while (phys < d && listed(phys)) ++phys;
      if ((log == 7 || log == 9 || log == 11 || log == 13) && phys < d && listed(phys + 1)) {
        uint32_t t = 0;
        while (t < p3.End && (listed(phys + t + 2) || listed(phys + t + 3))) ++t;
        pairFailed = t == p3.End;
        phys += t + 2;
      }
      map[log] = phys < d && !pairFailed ? static_cast<uint32_t>(phys) : kNoBlock;
      ++phys;
      // A selected block past the partition's end would meet partition 4's blocks.
      if ((map[log] == kNoBlock || map[log] >= p3.End) && m_flashapi_p->SectorSelectedGet(SECTOR_MAP_PROG, log)) {
        over3 = true;
      }
    }
    if (pairFailed) {
      EventLogF("No two good blocks in a row for the pairs on DUT%d \n", socket);
      stop = Drop(i) || stop;
      continue;
    }
    if (over3) {
      EventLogF("Not enough blocks in partition %d on DUT%d \n", 3, socket);
      stop = Drop(i) || stop;
      continue;
    }

    // Partition 4 on its own numbers; a bad block takes the next good pool block.
    m_used[i] = 0;
    bool over4 = false;
    for (uint32_t b = p4.Start; b < p4.End; ++b) {
      map[b] = b;
      if (!bad.Has(b)) continue;
      if (m_used[i] == m_poolGood[i]) {
        over4 = true;
        break;
      }
      map[b] = m_BB_RP_Table[i][m_used[i]++];
    }
    if (over4) {
      EventLogF("Not enough blocks in partition %d on DUT%d \n", 4, socket);
      stop = Drop(i) || stop;
    }
  }
  return stop;
}

int BBMgr_MP_BBT_with_12BitECC::GenBBTPage() {
  const Partition& p4 = m_part_p[3];
  uint8_t image[bbmformat::kMpBbtImageBytes];
  for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) {
    if (!m_served[i]) continue;
    uint32_t bad[256];
    uint32_t n = 0;
    for (const BadBlkTable& e : BadList(i)) {
      if (e.bad_blk >= p4.Start && e.bad_blk < p4.End && n < m_used[i]) bad[n++] = e.bad_blk;
    }
    bbmformat::MpBbtTableImage(image, bad, n, m_BB_RP_Table[i], m_poolGood[i]);
    bbmformat::MpBbtRawPage(m_bBBTPageBuff[i], image);
  }
  return 0;
}

void BBMgr_MP_BBT_with_12BitECC::PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t** ptr,
                                             ImagePageInfo& ipi) {
  BadBlockMgr::PageDataGet(blk, page, mode, ptr, ipi);
  if (blk == 1 || blk == 2) {
    if (page != 0) {
      mode = DATA_MODE_SHARED;
      ptr[0] = nullptr;
      return;
    }
    mode = DATA_MODE_PER_SOCKET;
    for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) ptr[i] = m_bBBTPageBuff[i];
  }
  // A socket without a block gets no data.
  NullPagesWithoutBlock(m_dwBlockMap, blk, mode, ptr);
}

BBMgr_MP_BBT_with_12BitECC::~BBMgr_MP_BBT_with_12BitECC() {
  for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) {
    void* held[] = {m_dwBlockMap[i], m_bBBTPageBuff[i], m_BB_RP_Table[i]};
    for (void* h : held) {
      if (h != nullptr) m_flashapi_p->MemFree(h);
    }
    m_dwBlockMap[i] = nullptr;
    m_bBBTPageBuff[i] = nullptr;
    m_BB_RP_Table[i] = nullptr;
  }
  delete[] m_pbBadMask;
  delete[] m_part_p;
}

BBM_REGISTER_CLASS(302, "BBMgr_MP_BBT_with_12BitECC", BBMgr_MP_BBT_with_12BitECC)
