#include "bbm/skip/BBMgr_Skip_PLQ.h"

#include <cstdio>
#include <cstring>

#include "bbm/codec/Bch12M14.h"
#include "platform/kernel.h"

namespace {
const char* const kFile = BBM_SRC_FILE("BBMgr_Skip_PLQ");
}

BBMgr_Skip_PLQ::BBMgr_Skip_PLQ(const BB_SCHEME_PARAMS& p)
    : BBMgr_Skip(p, kFile), m_region{}, m_pWorkPage(nullptr), m_pBlankPage(nullptr) {
  for (Region& r : m_region) r = Region{kOff, 0, kOff, kOff, kOff, kOff};
}

BBMgr_Skip_PLQ::~BBMgr_Skip_PLQ() {
  platform::kernel::DebugPrintf("BBMgr_Skip_PLQ: dtor\n");
  if (m_pWorkPage != nullptr) m_flashapi_p->MemFree(m_pWorkPage);
  if (m_pBlankPage != nullptr) m_flashapi_p->MemFree(m_pBlankPage);
}

uint8_t* BBMgr_Skip_PLQ::PageAlloc(uint16_t line) {
  uint8_t* p = static_cast<uint8_t*>(m_flashapi_p->MemAlloc(m_page_sz_bytes));
  if (p == nullptr) ErrorF(TC_JOB_SETUP, line, "Not enough memory for the page buffers");
  std::memset(p, 0xFF, m_page_sz_bytes);
  return p;
}

int BBMgr_Skip_PLQ::Initialize() {
  const int result = BBMgr_Skip::Initialize();
  const uint32_t blockBytes = m_page_size * m_pages_per_blk;  // main area only
  for (uint32_t i = 0; i < kRegions; ++i) {
    char key[40];
    Region& r = m_region[i];
    std::snprintf(key, sizeof key, "PLQ Partition %u Start", static_cast<unsigned>(i + 1));
    SFValueGetPrivate(key, &r.start, __LINE__, kFile);
    std::snprintf(key, sizeof key, "PLQ Partition %u Size", static_cast<unsigned>(i + 1));
    SFValueGetPrivate(key, &r.size, __LINE__, kFile);
    r.startBlock = r.endBlock = r.startPage = r.endPage = kOff;
    if (r.start == kOff || r.size > m_page_size) continue;
    r.startBlock = r.start / blockBytes;
    r.startPage = r.start % blockBytes / m_page_size;
    r.endBlock = r.startBlock + r.size / blockBytes;
    r.endPage = r.startPage + r.size % blockBytes / m_page_size;
    while (r.endPage >= m_pages_per_blk) {
      r.endPage -= m_pages_per_blk;
      r.endBlock += 1;
    }
  }
  m_flashapi_p->SectorMapCommit();
  if (m_pWorkPage == nullptr) m_pWorkPage = PageAlloc(__LINE__);
  if (m_pBlankPage == nullptr) m_pBlankPage = PageAlloc(__LINE__);
  return result;
}

bool BBMgr_Skip_PLQ::InRegion(const Region& r, uint32_t blk, uint32_t page) const {
  if (r.startBlock == kOff || blk < r.startBlock || blk > r.endBlock) return false;
  if (r.startBlock == r.endBlock) return page >= r.startPage && page <= r.endPage;
  if (blk == r.startBlock) return page >= r.startPage;
  if (blk == r.endBlock) return page <= r.endPage;
  return true;
}

void BBMgr_Skip_PLQ::SetSpareAreaValues(uint8_t* page) {
  // Only whole sectors inside the page: a page too small for one gets none.
  const uint32_t sectors = (m_mainarea_sz_bytes - 1) / Bch12M14::kDataBytes + 1;
  for (uint32_t s = 0; s < sectors && (s + 1) * Bch12M14::kSectorBytes <= m_page_sz_bytes; ++s) {
    uint8_t* sector = page + s * Bch12M14::kSectorBytes;
    uint8_t* spare = sector + Bch12M14::kDataBytes;
    std::memset(spare, 0xFF, Bch12M14::kSpareBytes);
    Bch12M14::iGenBch(sector, spare);
  }
}

void BBMgr_Skip_PLQ::PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t** ptr, ImagePageInfo& ipi) {
  BBMgr_Skip::PageDataGet(blk, page, mode, ptr, ipi);
  mode = DATA_MODE_SHARED;
  const uint8_t* image = ptr[0];
  if (image == nullptr || m_pWorkPage == nullptr) return;
  for (const Region& r : m_region) {
    if (!InRegion(r, blk, page)) continue;
    // A blank page stays erased: its parity would program it.
    if (std::memcmp(image, m_pBlankPage, m_page_sz_bytes) == 0) return;
    std::memcpy(m_pWorkPage, image, m_page_sz_bytes);
    SetSpareAreaValues(m_pWorkPage);
    for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) ptr[i] = m_pWorkPage;
  }
}

BBM_REGISTER_CLASS(269, "BBMgr_Skip_PLQ", BBMgr_Skip_PLQ)
