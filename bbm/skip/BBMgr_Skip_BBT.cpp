#include "bbm/skip/BBMgr_Skip_BBT.h"

#include <cstring>

#include "bbm/core/FitCheck.h"
#include "frame/ByteOrder.h"

BBMgr_Skip_BBT::~BBMgr_Skip_BBT() {
  SocketPagesFree(m_pTable);
  SocketPagesFree(m_pPage);
  SocketPagesFree(m_pBlank);
}

int BBMgr_Skip_BBT::Initialize() {
  const int r = BBMgr_Skip::Initialize();
  const uint32_t n = m_dev_blocks;
  m_TableLen = n > m_blk_bad_max ? n - m_blk_bad_max : 0;
  uint32_t end = n;
  m_flashapi_p->SFValueGet("Special partition end block", &end);
  if (end > n) ErrorF(TC_JOB_SETUP, __LINE__, "Special partition end block %u lies beyond the device.", end);
  m_SpecialEnd = static_cast<uint16_t>(end);
  for (uint32_t b = m_SpecialEnd; b < n; ++b) m_flashapi_p->SectorSelectSet(SECTOR_MAP_PROG, b, 0);
  m_flashapi_p->SectorSelectSet(SECTOR_MAP_PROG, 0, 1);
  m_flashapi_p->SectorMapCommit();
  const uint32_t e = EntriesPerPage();
  // A map past block 0 has no place in the format; whether a socket's count
  // fits the last page is judged on its list.
  if (e == 0 || m_TableLen / e >= m_pages_per_blk) {
    ErrorF(TC_JOB_SETUP, __LINE__, "The block map of %u blocks with up to %u bad blocks does not fit in block 0.",
           m_TableLen, m_blk_bad_max);
  }
  if (m_pTable[0] == nullptr) SocketPagesAlloc(m_pTable, 2 * m_TableLen + 2, __LINE__);
  // Every table page apart, as the engine may still compare one while it
  // fetches the next.
  if (m_pPage[0] == nullptr) SocketPagesAlloc(m_pPage, (m_TableLen / e + 1) * m_page_sz_bytes, __LINE__);
  if (m_pBlank[0] == nullptr) SocketPagesAlloc(m_pBlank, m_page_sz_bytes, __LINE__);
  return r;
}

bool BBMgr_Skip_BBT::BadBlocksReadNotify() {
  bool r = BBMgr_Skip::BadBlocksReadNotify();
  if (m_pTable[0] == nullptr || m_pPage[0] == nullptr) return r;
  // The last table page holds c mod E - cnt entries: a socket with more
  // listed bad blocks than that has no table the format can hold.
  if (!r)
    r = bbmcore::FailListsOver(*this, m_TableLen % EntriesPerPage(),
                               "Block map of SKT%d does not fit in block 0: %d bad blocks, room for %d");
  uint32_t phys[MAX_SOCKET_NUM];
  for (uint32_t k = 0; k < m_TableLen; ++k) {
    BlockNumTranslate(k, phys, 0);
    for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) PutBE16(m_pTable[i] + 2 * k, static_cast<uint16_t>(phys[i]));
  }
  const uint32_t e = EntriesPerPage();
  const uint32_t last = m_TableLen / e;
  for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) {
    const uint32_t cnt = BadList(i).size();
    for (uint32_t p = 0; p <= last; ++p) {
      uint8_t* page = m_pPage[i] + p * m_page_sz_bytes;
      const uint32_t rem = m_TableLen % e;
      const uint32_t entries = p < last ? e : (cnt <= rem ? rem - cnt : 0);  // longer lists: failed above
      std::memset(page, 0xFF, m_page_sz_bytes);
      std::memcpy(page, m_pTable[i] + 2 * p * e, 2 * size_t{entries});
    }
  }
  return r;
}

void BBMgr_Skip_BBT::PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t** ptr, ImagePageInfo& ipi) {
  BadBlockMgr::PageDataGet(blk, page, mode, ptr, ipi);
  if (blk != 0 || m_pPage[0] == nullptr) return;
  const uint32_t last = m_TableLen / EntriesPerPage();
  if (page > last) {
    // Image block 0 is never programmed; the host's window stays as it is.
    for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) ptr[i] = m_pBlank[0];
    return;
  }
  mode = DATA_MODE_PER_SOCKET;
  for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) ptr[i] = m_pPage[i] + page * m_page_sz_bytes;
}

BBM_REGISTER_CLASS(247, "BBMgr_Skip_BBT", BBMgr_Skip_BBT)
