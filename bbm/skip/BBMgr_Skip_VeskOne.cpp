#include "bbm/skip/BBMgr_Skip_VeskOne.h"

#include <cstring>

#include "bbm/codec/ListPageCodes.h"
#include "bbm/core/FitCheck.h"
#include "frame/ByteOrder.h"
#include "frame/LM_Phapi.h"

BBMgr_Skip_VeskOne::~BBMgr_Skip_VeskOne() { SocketPagesFree(m_pPage); }

int BBMgr_Skip_VeskOne::Initialize() {
  if (m_pPage[0] == nullptr) SocketPagesAlloc(m_pPage, m_page_sz_bytes, __LINE__);
  m_bb_mark_offset = m_mainarea_sz_words == 2048 ? 0 : 5;
  const int r = BadBlockMgr::Initialize();
  // Page 15, the markers and the CRC's spare bytes must exist; how many
  // entries fit is judged on each socket's list.
  if (m_pages_per_blk <= kListPage || m_mainarea_sz_bytes < kFixedBytes || m_spare_sz_bytes < 5) {
    ErrorF(TC_JOB_SETUP, __LINE__, "The bad block list of %u blocks does not fit in page %u.", m_blk_bad_max,
           kListPage);
  }
  return r;
}

uint32_t BBMgr_Skip_VeskOne::ListRoom() const {
  return m_mainarea_sz_bytes < kFixedBytes ? 0 : (m_mainarea_sz_bytes - kFixedBytes) / 4;
}

bool BBMgr_Skip_VeskOne::BadBlocksReadNotify() {
  bool stop = BadBlockMgr::BadBlocksReadNotify();
  for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) {
    uint32_t early = 0;
    for (const BadBlkTable& e : BadList(i)) {
      if (e.bad_blk < 4) ++early;
    }
    // A socket is failed once, and only while it is on: the base may have
    // failed it already (block 0 bad).
    if (early <= 2 || (::ActiveDUTMaskGet() & (1u << i)) == 0) continue;
    if (FailSocket(i, 0, "Too many early bad blocks on Skt%d", SocketNumChange(i + 1)) == 0) stop = true;
  }
  // The list ends inside the main area the CRC covers.
  if (!stop)
    stop = bbmcore::FailListsOver(*this, ListRoom(),
                                  "Bad block list of SKT%d does not fit in page 15: %d bad blocks, room for %d");
  return stop;
}

void BBMgr_Skip_VeskOne::MapBlocks(uint32_t dut, uint8_t* page) const {
  std::memset(page, 0xFF, m_page_sz_bytes);
  PutBE32(page, kStartMarker);
  PutLE32(page + 4, BadList(dut).size());
  uint32_t at = 8;
  // A socket whose list is longer is failed; its page stays inside the buffer.
  for (const BadBlkTable& e : BadList(dut)) {
    if (at >= 8 + 4 * ListRoom()) break;
    PutLE32(page + at, e.bad_blk & 0xFFFFu);
    at += 4;
  }
  PutBE32(page + at, kEndMarker);
  const uint32_t crc = codec::CrcMsbNoAugment(page, m_mainarea_sz_bytes);
  PutLE32(page + m_mainarea_sz_bytes + (m_bb_mark_offset == 0 ? 1 : 0), crc);
}

void BBMgr_Skip_VeskOne::PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t** ptr,
                                     ImagePageInfo& ipi) {
  BadBlockMgr::PageDataGet(blk, page, mode, ptr, ipi);
  if (blk != 0 || page != kListPage || m_pPage[0] == nullptr) return;
  mode = DATA_MODE_PER_SOCKET;
  for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) {
    MapBlocks(i, m_pPage[i]);
    ptr[i] = m_pPage[i];
  }
}

BBM_REGISTER_CLASS(39, "BBMgr_Skip_VeskOne", BBMgr_Skip_VeskOne)
