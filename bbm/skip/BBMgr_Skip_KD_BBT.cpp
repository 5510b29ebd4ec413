#include "bbm/skip/BBMgr_Skip_KD_BBT.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "bbm/codec/HammingCodes.h"
#include "bbm/core/ImageReach.h"
#include "bbm/format/BlockMap2.h"
#include "bbm/format/HeaderedBbt.h"
#include "frame/LM_Phapi.h"
#include "platform/kernel.h"

BBMgr_KD_BBT::BBMgr_KD_BBT(const BB_SCHEME_PARAMS& p) : BBMgr_Skip(p, BBM_SRC_FILE("BBMgr_Skip_KD_BBT")) {
  if (m_mainarea_sz_words == 2048) {
    m_bb_mark_offset = 48;
  } else {
    ErrorF(TC_JOB_SETUP, __LINE__, "Not supported NAND GEOMETRY ");
  }
}

BBMgr_KD_BBT::~BBMgr_KD_BBT() {
  platform::kernel::DebugPrintf("BBMgr_KD_BBT: dtor\n");
  for (uint32_t*& map : m_pMap) {
    if (map != nullptr) m_flashapi_p->MemFree(map);
    map = nullptr;
  }
}

void BBMgr_KD_BBT::NAND_m_Ecc1Calculate(const uint8_t* data, uint8_t* out, uint32_t length) {
  ::NAND_m_Ecc1Calculate(data, out, length);
}

int BBMgr_KD_BBT::Initialize() {
  const int r = BBMgr_Skip::Initialize();
  SFValueGetPrivate("Hardware ECC", &m_HardwareEcc, __LINE__, UnitFile());
  char eccLine[48];
  std::snprintf(eccLine, sizeof eccLine, "ECC config for BBT %d \n", static_cast<int>(m_HardwareEcc));
  m_flashapi_p->EventLogPost(eccLine);
  const uint32_t n = m_dev_blocks;
  if (n < 3 || bbmformat::BlockMap2Bytes(n) > m_page_sz_bytes) {
    ErrorF(TC_JOB_SETUP, __LINE__, "The bad block table of %u blocks does not fit in one page.", n);
  }
  // The tables ride on the image's pages 0 and 1 of the two top logical blocks.
  bbmcore::ImageReachCheck(*this, n - 2, n - 1);
  for (uint32_t*& map : m_pMap) {
    if (map == nullptr) map = static_cast<uint32_t*>(m_flashapi_p->MemAlloc(n * 4));
    if (map == nullptr) ErrorF(TC_JOB_SETUP, __LINE__, "No Enough memory allocated\n");
  }
  m_flashapi_p->SectorSelectSet(SECTOR_MAP_PROG, n - 1, 1);
  m_flashapi_p->SectorSelectSet(SECTOR_MAP_PROG, n - 2, 1);
  // Logical N - max .. N - 3 have no physical block: never programmed.
  const uint32_t placed = n > m_blk_bad_max ? n - m_blk_bad_max : 0;
  if (placed + 2 < n) {
    for (uint32_t b = placed; b + 2 < n; ++b) m_flashapi_p->SectorSelectSet(SECTOR_MAP_PROG, b, 0);
    EventLogF("Logical blocks %u ~ %u have no physical block and are not programmed\n", placed, n - 3);
  }
  m_flashapi_p->SectorMapCommit();
  void* work = nullptr;
  const uint32_t have = m_flashapi_p->WorkBufGet(&work);
  if (work == nullptr || have < 4 * 4 * m_page_sz_bytes) {
    ErrorF(TC_NO_MEMORY, __LINE__, "%sWork Space not large enough, check Database !!!", eccLine);
  }
  m_pWork = static_cast<uint8_t*>(work);
  return r;
}

void BBMgr_KD_BBT::FillPages() {
  if (m_pWork == nullptr) return;
  for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) {
    for (uint32_t copy = 0; copy < 2; ++copy) {
      bbmformat::HeaderedBbtHeader(TablePage(i, copy, 0), m_page_sz_bytes, 0, 0, 0);
      std::memset(TablePage(i, copy, 0), 0x00, bbmformat::kHeaderedBbtHeaderBytes);
      std::memset(TablePage(i, copy, 1), 0xFF, m_page_sz_bytes);
    }
  }
}

void BBMgr_KD_BBT::NewDevicesNotify() {
  BBMgr_Skip::NewDevicesNotify();
  FillPages();
}

bool BBMgr_KD_BBT::BadBlocksReadNotify() {
  if (BBMgr_Skip::BadBlocksReadNotify()) return true;
  const uint32_t n = m_dev_blocks;
  const uint32_t placed = n > m_blk_bad_max ? n - m_blk_bad_max : 0;
  uint32_t highest = kNoBlock;  // highest data block the program map selects
  for (uint32_t b = 0; b < placed; ++b) {
    if (m_flashapi_p->SectorSelectedGet(SECTOR_MAP_PROG, b)) highest = b;
  }
  std::vector<uint8_t> map(bbmformat::BlockMap2Bytes(n));
  bool stop = false;
  for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) {
    uint32_t* m = m_pMap[i];
    for (uint32_t b = 0; b < n; ++b) m[b] = kNoBlock;
    const uint32_t top = NthGoodFromTop(i, 0, 0);
    const uint32_t second = NthGoodFromTop(i, 1, 0);
    // Data blocks stay below the table blocks: a socket whose good blocks
    // cannot hold both has no block for the ones that reach them.
    for (uint32_t b = 0; b < placed; ++b) {
      const uint64_t p = SkipTranslate(i, b, 0);
      if (second == kNoBlock || p >= second) break;
      m[b] = static_cast<uint32_t>(p);
    }
    m[n - 1] = top;
    m[n - 2] = second;
    if ((::ActiveDUTMaskGet() & (1u << i)) != 0) {
      const uint32_t skt = SocketNumChange(i + 1);
      uint32_t answer = 1;
      if (second == kNoBlock || (highest != kNoBlock && m[highest] == kNoBlock)) {
        answer = FailSocket(i, 0, "Not enough good blocks on Skt%u for the image and the bad block tables", skt);
      }
      if (answer == 0) stop = true;
    }
    bbmformat::BlockMap2Clear(map.data(), n);
    uint32_t count = 0;
    for (const BadBlkTable& e : BadList(i)) {
      bbmformat::BlockMap2Mark(map.data(), n, e.bad_blk);
      ++count;
    }
    for (uint32_t copy = 0; copy < 2; ++copy) {
      bbmformat::HeaderedBbtHeader(TablePage(i, copy, 0), m_page_sz_bytes, copy, bbmformat::kHeaderedBbtSize, count);
      bbmformat::HeaderedBbtMapPage(TablePage(i, copy, 1), m_page_sz_bytes, map.data(),
                                    static_cast<uint32_t>(map.size()));
      if (m_HardwareEcc != 0) continue;
      for (uint32_t which = 0; which < 2; ++which) {
        uint8_t* page = TablePage(i, copy, which);
        NAND_m_Ecc1Calculate(page, page + m_mainarea_sz_bytes, m_mainarea_sz_bytes);
      }
    }
  }
  return stop;
}

void BBMgr_KD_BBT::BlockNumTranslate(uint32_t log, uint32_t* phys) {
  for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) {
    phys[i] = m_pMap[i] != nullptr && log < m_dev_blocks ? m_pMap[i][log] : kNoBlock;
  }
}

void BBMgr_KD_BBT::PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t** ptr, ImagePageInfo& ipi) {
  const uint32_t n = m_dev_blocks;
  if (m_pWork == nullptr || page > 1 || blk + 2 < n || blk >= n) {
    BadBlockMgr::PageDataGet(blk, page, mode, ptr, ipi);
    return;
  }
  mode = DATA_MODE_PER_SOCKET;
  const uint32_t copy = blk == n - 1 ? 0 : 1;
  for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) ptr[i] = TablePage(i, copy, page);
}

BBM_REGISTER_CLASS(227, "BBMgr_Skip_KD_BBT", BBMgr_KD_BBT)
