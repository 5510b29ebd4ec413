// Scheme 183 "Skip in Partitions with Table": logical blocks mapped pair by
// pair, every pair holding a bad block skipped, in partition 0 (from block 0,
// never programmed), partition 1 (from "SPWT:Table Partition Start Block")
// and a free area at the top; the eight table blocks at partition 1's start
// carry per socket the generated table pages (bbm/format/PairTablePage.h).
#include <algorithm>
#include <cstring>

#include "bbm/BadBlockMgr.h"
#include "bbm/format/PairTablePage.h"
#include "bbm/controller/NfcBbtPartitionModel.h"
#include "platform/kernel.h"

using platform::kernel::DebugPrintf;

class BBMgr_Skip_Partition_Table : public BadBlockMgr {
 public:
  explicit BBMgr_Skip_Partition_Table(const BB_SCHEME_PARAMS& p)
      : BadBlockMgr(p, BBM_SRC_FILE("BBMgr_Skip_Partition_Table")) {}
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return New<BBMgr_Skip_Partition_Table>(p); }

  int Initialize() override;
  void BlockNumTranslate(uint32_t log, uint32_t* phys) override;
  uint32_t NumBlocksProgGet() override { return std::min(m_img_blocks, m_dev_blocks - m_free_blocks); }
  uint32_t NumBlocksReadGet() override { return NumBlocksProgGet(); }
  void PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t** ptr, ImagePageInfo& ipi) override;
  void PageDataGetRead(uint32_t blk, uint32_t page, uint8_t*& ptr, ImagePageInfo& ipi) override;
  bool BadBlocksReadNotify() override;
  ~BBMgr_Skip_Partition_Table() override;

  void MapBlocks();

  uint32_t* m_block_map_p[MAX_SOCKET_NUM] = {};
  uint8_t* m_page_buf_p[MAX_SOCKET_NUM] = {};
  uint32_t m_dwDevPartitionSt[2] = {0, 64};
  uint32_t m_dwDevPartitionLen[2] = {0, 3776};
  uint32_t m_data_start = 112;
  uint32_t m_free_blocks = 208;
  uint32_t m_good_blocks[MAX_SOCKET_NUM] = {};
  uint32_t m_bad_pair_blocks[MAX_SOCKET_NUM] = {};
  uint32_t m_free_pairs[MAX_SOCKET_NUM] = {};
};

BBMgr_Skip_Partition_Table::~BBMgr_Skip_Partition_Table() {
  DebugPrintf("BBMgr_Skip_Partition_Table: dtor\n");
  SocketPagesFree(m_page_buf_p);
  for (uint32_t*& map : m_block_map_p) {
    if (map != nullptr) m_flashapi_p->MemFree(map);
    map = nullptr;
  }
}

int BBMgr_Skip_Partition_Table::Initialize() {
  // The table's entries reach offset 3,291 and sector 6 is coded.
  if (m_dev_page_sz_bytes < bbmformat::kPairTableMinPage || m_mainarea_sz_bytes < bbmformat::kPairTableMinMain ||
      m_spare_sz_bytes < 16 * (m_mainarea_sz_bytes / 512)) {
    ErrorF(TC_JOB_SETUP, __LINE__,
           "Table pages need a main area of 3,584 bytes, a page of 3,292 bytes and 16 spare bytes per 512 "
           "(this part: %u main, %u page bytes)",
           m_mainarea_sz_bytes, m_dev_page_sz_bytes);
  }
  SocketPagesAlloc(m_page_buf_p, m_dev_page_sz_bytes, __LINE__, 0xFF, TC_JOB_SETUP,
                   "Not enough memory for the table page buffers");
  for (uint32_t*& map : m_block_map_p) {
    if (map == nullptr) map = static_cast<uint32_t*>(m_flashapi_p->MemAlloc(m_dev_blocks * 4));
    if (map == nullptr) ErrorF(TC_JOB_SETUP, __LINE__, "Not enough memory for the block maps");
    for (uint32_t b = 0; b < m_dev_blocks; ++b) map[b] = kNoBlock;
  }
  m_dwDevPartitionSt[0] = 0;
  m_dwDevPartitionLen[0] = 0;
  m_dwDevPartitionSt[1] = 64;
  m_dwDevPartitionLen[1] = 3776;
  m_data_start = 112;
  m_free_blocks = 208;
  m_flashapi_p->SFValueGet("SPWT:Table Partition Start Block", &m_dwDevPartitionSt[1]);
  m_flashapi_p->SFValueGet("SPWT:Table Partition Block Number", &m_dwDevPartitionLen[1]);
  m_flashapi_p->SFValueGet("SPWT:Data Partition Start Block", &m_data_start);
  m_flashapi_p->SFValueGet("SPWT:Free Block Numer", &m_free_blocks);
  const int64_t n = m_dev_blocks, s1 = m_dwDevPartitionSt[1], f = m_free_blocks;
  // Settings that would index past the map or the page.
  if (s1 + 8 > n - f || int64_t{m_data_start} + 16 * bbmformat::kPairTableIndices > n ||
      (f + 1) / 2 > bbmformat::kPairTableFreeMax || int64_t{m_dwDevPartitionLen[1]} > n - s1) {
    ErrorF(TC_JOB_SETUP, __LINE__, "SPWT settings pass the device: table start %u, %u blocks, data start %u, %u free",
           m_dwDevPartitionSt[1], m_dwDevPartitionLen[1], m_data_start, m_free_blocks);
  }
  for (uint32_t i = 0; i < 2; ++i) {
    EventLogF("Partition %d nStart Block = 0x%x, Length = 0x%x, Free Block Num = 0x%X, Data Start block = 0x%X\n", i,
              m_dwDevPartitionSt[i], m_dwDevPartitionLen[i], m_free_blocks, m_data_start);
  }
  for (uint32_t b = m_dwDevPartitionSt[0] + m_dwDevPartitionLen[0]; b < m_dwDevPartitionSt[1]; ++b) {
    m_flashapi_p->SectorSelectSet(SECTOR_MAP_PROG, b, 0);
  }
  m_flashapi_p->SectorMapCommit();
  return BadBlockMgr::Initialize();
}

void BBMgr_Skip_Partition_Table::BlockNumTranslate(uint32_t log, uint32_t* phys) {
  for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) {
    phys[i] = log < m_dev_blocks && m_block_map_p[i] != nullptr ? m_block_map_p[i][log] : kNoBlock;
  }
}

void BBMgr_Skip_Partition_Table::MapBlocks() {
  const uint32_t n = m_dev_blocks, s1 = m_dwDevPartitionSt[1], free0 = n - m_free_blocks;
  for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) {
    uint32_t* map = m_block_map_p[i];
    for (uint32_t b = 0; b < n; ++b) map[b] = kNoBlock;
    m_free_pairs[i] = 0;
    const BadListView list = BadList(i);
    const BadBlkTable* next = list.begin();
    uint32_t p = 0, k = 0;
    // The pair at p, past every pair that holds a listed block.
    auto skipPairs = [&]() {
      while (next != list.end() && next->bad_blk <= uint64_t{p} + 1) {
        if (next->bad_blk == p || next->bad_blk == p + 1) p += 2;
        ++next;
      }
    };
    for (uint32_t j = 0; j < 2; ++j) {
      const uint32_t start = m_dwDevPartitionSt[j], end = j == 0 ? s1 : free0;
      // Each partition walks its own blocks: a partition running over never
      // takes the next one's blocks, nor passes a bad block it stepped over.
      const uint32_t limit = j == 0 ? s1 : n;
      next = list.begin();
      while (next != list.end() && next->bad_blk < start) ++next;
      p = start;
      for (k = start; k < end; k += 2) {
        skipPairs();
        if (uint64_t{p} + 1 < limit) {
          map[k] = p;
          if (k + 1 < end) map[k + 1] = p + 1;
        }
        p += 2;
      }
      const uint32_t len = m_dwDevPartitionLen[j];
      if (len == 0) continue;
      const uint32_t last = map[start + len - 1];
      if (last >= n || last >= (j == 0 ? s1 : n)) {
        DebugPrintf("endBlock = %d, m_dev_blocks = %d, map = %d\n", start + len - 1, n, last);
        DebugPrintf("m_dwDevPartitionSt[i] + m_dwDevPartitionLen[i] = %d\n", start + len);
        FailSocket(i, 0, "Not enough blocks in partition %d on DUT%d \n", j, SocketNumChange(i + 1));
      }
    }
    const uint32_t len1 = m_dwDevPartitionLen[1];
    if (len1 != 0 && map[s1 + len1 - 1] >= n) continue;
    for (; k + 1 < n; k += 2) {
      skipPairs();
      if (uint64_t{p} + 1 >= n) break;
      map[k] = p;
      map[k + 1] = p + 1;
      ++m_free_pairs[i];
      p += 2;
    }
  }
}

bool BBMgr_Skip_Partition_Table::BadBlocksReadNotify() {
  if (BadBlockMgr::BadBlocksReadNotify()) return true;
  MapBlocks();
  const uint32_t s1 = m_dwDevPartitionSt[1];
  for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) {
    uint32_t pairs = 0, prev = kNoBlock;
    for (const BadBlkTable& e : BadList(i)) {
      if (e.bad_blk < s1) continue;
      // An odd block right after its even partner is the same pair.
      if (!(e.bad_blk % 2 == 1 && prev == e.bad_blk - 1)) ++pairs;
      prev = e.bad_blk;
    }
    m_bad_pair_blocks[i] = 2 * pairs;
    m_good_blocks[i] = m_dev_blocks - s1 - m_bad_pair_blocks[i];
  }
  return false;
}

void BBMgr_Skip_Partition_Table::PageDataGetRead(uint32_t blk, uint32_t page, uint8_t*& ptr, ImagePageInfo& ipi) {
  DATA_MODE_E mode = DATA_MODE_SHARED;
  uint8_t* ptrs[MAX_SOCKET_NUM] = {};
  BadBlockMgr::PageDataGet(blk, page, mode, ptrs, ipi);
  ptr = ptrs[0];
}

void BBMgr_Skip_Partition_Table::PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t** ptr,
                                             ImagePageInfo& ipi) {
  BadBlockMgr::PageDataGet(blk, page, mode, ptr, ipi);
  const uint32_t s1 = m_dwDevPartitionSt[1];
  if (blk >= s1 && blk < s1 + 8) {
    const uint32_t idx = ((blk - s1) / 2 * m_pages_per_blk) / 2 + page / 2;
    if (idx < bbmformat::kPairTableIndices) {
      const uint8_t* image = ptr[0];
      const bool odd = page % 2 == 1, last = !odd && idx == bbmformat::kPairTableIndices - 1;
      mode = DATA_MODE_PER_SOCKET;
      for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) {
        const uint32_t* map = m_block_map_p[i];
        uint32_t area[24], data[8];
        for (uint32_t t = 0; t < 24; ++t) area[t] = map[64 + 2 * t];
        for (uint32_t t = 0; t < 8; ++t) data[t] = map[m_data_start + 16 * idx + 2 * t];
        uint32_t frees[bbmformat::kPairTableFreeMax];
        const uint32_t nf = std::min(m_free_pairs[i], bbmformat::kPairTableFreeMax);
        for (uint32_t j = 0; j < nf; ++j) frees[j] = map[m_dev_blocks - m_free_blocks + 2 * j];
        const bbmformat::PairTableFields f{
            odd, last, area, data, map[s1 + 2 * ((blk - s1) / 2)], nf, frees, m_good_blocks[i], m_bad_pair_blocks[i]};
        std::memcpy(m_page_buf_p[i], image, m_dev_page_sz_bytes);
        bbmformat::PairTablePageBuild(m_page_buf_p[i], m_mainarea_sz_bytes, f);
        ptr[i] = m_page_buf_p[i];
      }
    }
  }
  NullPagesWithoutBlock(m_block_map_p, blk, mode, ptr);
}

BBM_REGISTER_CLASS(183, "BBMgr_Skip_Partition_Table", BBMgr_Skip_Partition_Table)
