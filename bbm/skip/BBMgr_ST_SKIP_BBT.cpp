#include "bbm/skip/BBMgr_ST_SKIP_BBT.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "bbm/core/FitCheck.h"
#include "bbm/core/SkipRule.h"
#include "bbm/format/BlockMap2.h"
#include "bbm/format/StBbtInfoPage.h"
#include "frame/LM_Phapi.h"
#include "platform/kernel.h"

namespace {
const bbmformat::StBbtInfoRecipe& kRecipe = bbmformat::kStBbtSkipRecipe;
}

BBMgr_ST_SKIP_BBT::~BBMgr_ST_SKIP_BBT() {
  platform::kernel::DebugPrintf("BBMgr_ST_SKIP_BBT: dtor\n");
  SocketPagesFree(m_pMapPage);
  SocketPagesFree(m_pReadBuf);
  for (uint8_t** p : {&m_pMirrorInfo, &m_pMainInfo, &m_pTableInfo}) {
    if (*p != nullptr) m_flashapi_p->MemFree(*p);
    *p = nullptr;
  }
}

uint8_t* BBMgr_ST_SKIP_BBT::TakePage(uint16_t line) {
  uint8_t* p = static_cast<uint8_t*>(m_flashapi_p->MemAlloc(m_page_sz_bytes));
  if (p == nullptr) ErrorF(TC_JOB_SETUP, line, "Malloc is not successful.");
  return p;
}

uint32_t BBMgr_ST_SKIP_BBT::NumBlocksProgGet() {
  const uint64_t tables = uint64_t{m_dev_blocks} - m_blk_bad_max + 2;
  return static_cast<uint32_t>(std::min<uint64_t>(m_img_blocks, tables));
}

int BBMgr_ST_SKIP_BBT::Initialize() {
  const int r = BBMgr_Skip::Initialize();
  const uint32_t n = m_dev_blocks;
  if (n < 4 || m_blk_bad_max < 2 || m_blk_bad_max > n || bbmformat::BlockMap2Bytes(n) > 2048 ||
      m_page_sz_bytes < 2 * 1056) {
    ErrorF(TC_JOB_SETUP, __LINE__, "The bad block table of %u blocks does not fit this geometry.", n);
  }
  if (m_pMirrorInfo == nullptr) {
    m_pMirrorInfo = TakePage(__LINE__);
    bbmformat::StBbtInfoPageBuild(m_pMirrorInfo, m_page_sz_bytes, true, kRecipe);
    if (m_dev_word_size == 2) bbmformat::StBbtSwapPairs(m_pMirrorInfo, m_page_sz_bytes);
  }
  if (m_pMainInfo == nullptr) {
    m_pMainInfo = TakePage(__LINE__);
    bbmformat::StBbtInfoPageBuild(m_pMainInfo, m_page_sz_bytes, false, kRecipe);
    if (m_dev_word_size == 2) bbmformat::StBbtSwapPairs(m_pMainInfo, m_page_sz_bytes);
  }
  if (m_pTableInfo == nullptr) {
    m_pTableInfo = static_cast<uint8_t*>(m_flashapi_p->MemAlloc(n));
    if (m_pTableInfo == nullptr) ErrorF(TC_JOB_SETUP, __LINE__, "Malloc is not successful.");
  }
  std::memset(m_pTableInfo, 0, n);
  if (m_pMapPage[0] == nullptr) SocketPagesAlloc(m_pMapPage, m_page_sz_bytes, __LINE__);
  if (m_pReadBuf[0] == nullptr) {
    SocketPagesAlloc(m_pReadBuf, m_page_sz_bytes, __LINE__, 0xFF, TC_JOB_SETUP, "Malloc is not successful.");
  }
  std::memset(m_TableFound, 0, sizeof m_TableFound);
  m_MirrorBlock = n - m_blk_bad_max;
  m_MainBlock = m_MirrorBlock + 1;
  m_flashapi_p->SectorSelectSet(SECTOR_MAP_PROG, m_MirrorBlock, 1);
  m_flashapi_p->SectorSelectSet(SECTOR_MAP_PROG, m_MainBlock, 1);
  m_flashapi_p->SectorMapCommit();
  // Both tables are logical blocks the engine must reach: the mirror in the
  // program pass, the main in the pre-program (from the host's image, erased
  // past the job's data). An image of fewer blocks than the tables stops the
  // program window before them.
  if (NumBlocksProgGet() <= m_MainBlock) {
    ErrorF(TC_JOB_SETUP, __LINE__, "The image must reach blocks %u and %u, which hold the bad block tables.",
           m_MirrorBlock, m_MainBlock);
  }
  return r;
}

void BBMgr_ST_SKIP_BBT::BlockNumTranslate(uint32_t log, uint32_t* phys, uint32_t start) {
  (void)start;
  if (log == m_MainBlock || log == m_MirrorBlock) {
    const uint32_t* loc = log == m_MainBlock ? m_MainLoc : m_MirrorLoc;
    for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) phys[i] = loc[i];
    return;
  }
  // Active sockets only: a socket failed at set-up is not asked for its
  // blocks past its tables.
  bbmcore::SkipRuleTranslate(*this, bbmcore::kSkipActiveDuts, log, phys, 0);
}

bool BBMgr_ST_SKIP_BBT::BadBlocksReadNotify() {
  if (BBMgr_Skip::BadBlocksReadNotify()) return true;
  bool stop = false;
  const uint32_t n = m_dev_blocks;
  for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) {
    uint32_t top = 0;
    for (const BadBlkTable& e : BadList(i)) {
      if (e.bad_blk >= n - 4) ++top;
    }
    if (top < 3 || (::ActiveDUTMaskGet() & (1u << i)) == 0) continue;
    if (FailSocket(i, 0, "Can't find the block for bad block table in the last 4 blocks on SKT %d. \n",
                   SocketNumChange(i + 1)) == 0) {
      stop = true;
    }
  }
  if (stop) return true;
  MapBlocks();
  // Data blocks stay below the mirror: good blocks for every selected one
  // and the two tables.
  return bbmcore::FailUnfitSockets(*this, m_MirrorBlock, 2, "Not enough good blocks on Skt%d: %d needed, %d good",
                                   bbmcore::FitCount::kThroughHighest);
}

void BBMgr_ST_SKIP_BBT::MapBlocks() {
  const uint32_t n = m_dev_blocks;
  std::vector<uint8_t> map(bbmformat::BlockMap2Bytes(n));
  for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) {
    bbmformat::BlockMap2Clear(map.data(), n);
    for (const BadBlkTable& e : BadList(i)) bbmformat::BlockMap2Mark(map.data(), n, e.bad_blk);
    bbmformat::StBbtMapPageBuild(m_pMapPage[i], m_page_sz_bytes, map.data(), static_cast<uint32_t>(map.size()));
    if (m_dev_word_size == 2) bbmformat::StBbtSwapPairs(m_pMapPage[i], m_page_sz_bytes);
    // The highest good block and the next one below, among the last four.
    m_MainLoc[i] = NthGoodFromTop(i, 0, n - 4);
    m_MirrorLoc[i] = NthGoodFromTop(i, 1, n - 4);
  }
}

void BBMgr_ST_SKIP_BBT::PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t** ptr, ImagePageInfo& ipi) {
  BadBlockMgr::PageDataGet(blk, page, mode, ptr, ipi);
  if (blk != m_MainBlock && blk != m_MirrorBlock) return;
  if (page == 0) {
    mode = DATA_MODE_PER_SOCKET;
    for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) ptr[i] = m_pMapPage[i];
  } else if (page + 1 == m_pages_per_blk) {
    mode = DATA_MODE_PER_SOCKET;
    uint8_t* info = blk == m_MainBlock ? m_pMainInfo : m_pMirrorInfo;
    for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) ptr[i] = info;
  } else {
    mode = DATA_MODE_SHARED;
    for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) ptr[i] = nullptr;
  }
}

int BBMgr_ST_SKIP_BBT::GetPreProgBlock(uint32_t index, uint32_t* phys) {
  if (index != 0) return -1;
  BlockNumTranslate(m_MainBlock, phys);
  EventLogF("PreProgram (BB-table) Block # %d ", static_cast<int>(m_dev_blocks - 1));
  return static_cast<int>(m_MainBlock);
}

int BBMgr_ST_SKIP_BBT::BB_InitialHandleBBMark() {
  std::memset(m_TableFound, 0, sizeof m_TableFound);
  if (m_pTableInfo != nullptr) std::memset(m_pTableInfo, 0, m_dev_blocks);
  return 1;
}

int BBMgr_ST_SKIP_BBT::BB_TableQueryPage(int index, int& blk, int& page) {
  blk = static_cast<int>(m_dev_blocks) - 1 - index / 2;
  page = index % 2 == 0 ? 0 : static_cast<int>(m_pages_per_blk) - 1;
  return 1;
}

void BBMgr_ST_SKIP_BBT::Flexmemcpy(uint8_t* dst, uint16_t* src, uint32_t count, uint8_t width) {
  if (width == 0) width = static_cast<uint8_t>(m_dev_word_size * 8);
  if (width != 8 && width != 16) {
    ErrorF(TC_JOB_SETUP, __LINE__, "Flexmemcpy Error\n");
    return;
  }
  BBTable_Flexmemcpy(dst, reinterpret_cast<uint8_t*>(src), count, width);
}

int BBMgr_ST_SKIP_BBT::BB_TableAnalyzeResult(int index, uint16_t** buffers) {
  if (m_pTableInfo == nullptr || m_pReadBuf[0] == nullptr) return 1;
  const uint32_t n = m_dev_blocks;
  if (index == 0) BB_InitialHandleBBMark();
  const uint16_t active = ::ActiveDUTMaskGet();
  const uint32_t words = m_page_size + m_spare_sz_words;
  for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) {
    if ((active & (1u << i)) == 0 || m_TableFound[i]) continue;
    uint8_t* page = m_pReadBuf[i];
    std::memset(page, 0xFF, m_page_sz_bytes);
    Flexmemcpy(page, buffers[i], words, 0);
    const uint8_t bit = static_cast<uint8_t>(1u << i);
    if (index % 2 == 0) {
      // A map page: every 00 entry marks its block bad on this socket.
      for (uint32_t j = 0; j < n / 4; ++j) {
        const uint8_t v = bbmformat::StBbtMapByte(page, j);
        if (v == 0xFF) continue;
        for (uint32_t q = 0; q < 4; ++q) {
          if (((v >> (2 * q)) & 3u) == bbmformat::kMap2Bad) m_pTableInfo[4 * j + q] |= bit;
        }
      }
    } else if (bbmformat::StBbtInfoPageIsMain(page, kRecipe)) {
      m_TableFound[i] = 1;
    } else {
      // Not a main table: what its map page contributed is dropped.
      for (uint32_t b = 0; b < n; ++b) m_pTableInfo[b] = static_cast<uint8_t>(m_pTableInfo[b] & ~bit);
    }
  }
  return 1;
}

int BBMgr_ST_SKIP_BBT::BB_GetBadBlockInfo(uint8_t* map) {
  const uint16_t active = ::ActiveDUTMaskGet();
  uint16_t fresh = 0, again = 0;
  for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) {
    if ((active & (1u << i)) == 0) continue;
    if (m_TableFound[i]) {
      again = static_cast<uint16_t>(again | 1u << i);
    } else {
      fresh = static_cast<uint16_t>(fresh | 1u << i);
    }
  }
  if (fresh == 0) {
    if (m_pTableInfo != nullptr) std::memcpy(map, m_pTableInfo, m_dev_blocks);
    return 1;
  }
  if (again != 0) {
    EventLogF("BYTE %d will to disable re-program ones\n", static_cast<int>(again));
    FailSockets(AlgorithmTypes::PROGRAM, again, 0, 1);
  }
  return 0;
}

BBM_REGISTER_CLASS(285, "BBMgr_ST_SKIP_BBT", BBMgr_ST_SKIP_BBT)
