#include "bbm/ffs/BBMgr_MTK_YVD.h"

#include <algorithm>
#include <cstring>

#include "bbm/codec/MtkYvdSpareEcc.h"
#include "bbm/core/ReservePool.h"
#include "frame/ByteOrder.h"
#include "frame/LM_Phapi.h"

BBMgr_MTK_YVD::~BBMgr_MTK_YVD() {
  SocketPagesFree(m_pbBadBlkTable);
  SocketPagesFree(m_pbBitMaskTable);
  SocketPagesFree(m_pPageBuf);
}

int BBMgr_MTK_YVD::Initialize() {
  uint32_t t = 0, m = 0;
  SFValueGetPrivate("Bad Block Table Size", &t, __LINE__, UnitFile());
  SFValueGetPrivate("Bit Mask Table Size", &m, __LINE__, UnitFile());
  const uint32_t n = m_dev_blocks, half = m_mainarea_sz_bytes / 2;
  // The pool leaves user blocks, the tables fit their pages, and the image's
  // last two blocks are the table blocks.
  if (uint64_t{t} + 2 >= n)
    ErrorF(TC_JOB_SETUP, __LINE__, "Bad Block Table Size %u leaves no user blocks on a %u-block device", t, n);
  if (m > m_mainarea_sz_bytes)
    ErrorF(TC_JOB_SETUP, __LINE__, "Bit Mask Table Size %u passes the page's %u main bytes", m, m_mainarea_sz_bytes);
  if (half == 0 || 4 + (uint64_t{t} + half - 1) / half > m_pages_per_blk)
    ErrorF(TC_JOB_SETUP, __LINE__, "Bad block table of %u bytes passes the table block's %u pages", t, m_pages_per_blk);
  if (n > 0x10000u) ErrorF(TC_JOB_SETUP, __LINE__, "Block numbers of a %u-block device do not fit the tables", n);
  if (m_page_size > 512 &&
      (m_mainarea_sz_bytes < codec::kYvdCodedMainBytes || m_spare_sz_bytes < codec::kYvdSpareBytes))
    ErrorF(TC_JOB_SETUP, __LINE__, "Page of %u + %u bytes has no room for the spare code", m_mainarea_sz_bytes,
           m_spare_sz_bytes);
  if (n < m_img_blocks) ErrorF(TC_JOB_SETUP, __LINE__, "Image blks exceed device blks");
  if (m_img_blocks < n)
    ErrorF(TC_JOB_SETUP, __LINE__, "Image of %u blocks does not reach the table blocks %u and %u", m_img_blocks, n - 2,
           n - 1);
  m_usBBTSize = static_cast<uint16_t>(t);
  m_usBitMaskSize = static_cast<uint16_t>(m);
  m_dwRbaSize = t + 2;
  m_dwRbaStart = n - m_dwRbaSize;
  m_blk_bad_max = t;
  if (BadBlockMgr::Initialize() != 0) return 1;
  SocketPagesAlloc(m_pbBadBlkTable, std::max(t, 1u), __LINE__);
  SocketPagesAlloc(m_pbBitMaskTable, std::max(m, 1u), __LINE__);
  SocketPagesAlloc(m_pPageBuf, m_page_sz_bytes, __LINE__);
  m_dwEffectiveBlocks = m_img_blocks - m_dwRbaSize;
  for (uint32_t b = m_dwRbaStart; b < n - 2; ++b) m_flashapi_p->SectorSelectSet(SECTOR_MAP_PROG, b, 0);
  m_flashapi_p->SectorSelectSet(SECTOR_MAP_PROG, n - 2, 1);
  m_flashapi_p->SectorSelectSet(SECTOR_MAP_PROG, n - 1, 1);
  m_flashapi_p->SectorMapCommit();
  return 0;
}

bool BBMgr_MTK_YVD::BadBlocksReadNotify() {
  if (BadBlockMgr::BadBlocksReadNotify()) return true;
  return CalculateReplacementBlks();
}

bool BBMgr_MTK_YVD::CalculateReplacementBlks() {
  const uint32_t n = m_dev_blocks, t = m_usBBTSize;
  bool stop = false;
  for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) {
    m_served[i] = false;
    const bbmcore::BadSet bad = bbmcore::BadSet::OfDut(*this, i);
    BadBlkTable* list = m_bad_blk_list_p[i];
    const uint32_t count = bad.Count();
    for (uint32_t k = 0; k < count; ++k) list[k].repl_blk = kNoBlock;
    if (!(::ActiveDUTMaskGet() & (1u << i))) continue;
    auto fail = [&](const FmtInts<2>& line) {
      if (FailSocket(i, 0, line, static_cast<int>(count), static_cast<int>(i + 1)) == 0) stop = true;
    };
    if (count > t) {
      fail("Reserved block array too small, need:%d blocks on DUT%d \n");
      continue;
    }
    // The two table blocks from the top, the replacements from the pool's
    // start up to them; a bad pool block is its own.
    bbmcore::ReservePool pool(bad, {m_dwRbaStart, n - 1});
    uint32_t high = kNoBlock, low = kNoBlock;
    bool fits = pool.TakeTop(&high) && pool.TakeTop(&low);
    bbmcore::ReplaceRule rule;
    rule.to = m_dwRbaStart;
    rule.end = bbmcore::End::kBottom;
    rule.selfFrom = m_dwRbaStart;
    fits = fits && bbmcore::ReplaceListed(list, count, pool, rule).unserved == 0;
    // The table holds T / 2 entries, the mask 8 x M blocks.
    const uint32_t below = bad.CountIn(0, m_dwRbaStart);
    fits = fits && below <= t / 2u && (below == 0 || list[below - 1].bad_blk < 8u * m_usBitMaskSize);
    if (!fits) {
      for (uint32_t k = 0; k < count; ++k) list[k].repl_blk = kNoBlock;
      fail("Bad block Table overflow : %d bad blocks on DUT%d \n");
      continue;
    }
    m_dwTableBlk[i][0] = high;
    m_dwTableBlk[i][1] = low;
    m_dwNextReplBlk[i] = pool.NextBottom();
    std::memset(m_pbBitMaskTable[i], 0xFF, m_usBitMaskSize);
    std::memset(m_pbBadBlkTable[i], 0xFF, t);
    for (uint32_t k = 0; k < below; ++k) {
      const uint32_t b = list[k].bad_blk;
      m_pbBitMaskTable[i][b / 8] &= static_cast<uint8_t>(~(1u << (b & 7)));
      PutLE16(m_pbBadBlkTable[i] + 2 * k, static_cast<uint16_t>(b));
    }
    m_served[i] = true;
  }
  return stop;
}

void BBMgr_MTK_YVD::BlockNumTranslate(uint32_t log, uint32_t* phys) {
  const uint32_t n = m_dev_blocks;
  if (log >= n) ErrorF(TC_ADDR_RANGE, __LINE__, nullptr);
  for (uint32_t j = 0; j < MAX_SOCKET_NUM; ++j) {
    if (log < m_dwEffectiveBlocks) {
      const bbmcore::BadSet::Entry* e = bbmcore::BadSet::OfDut(*this, j).Find(log);
      phys[j] = e != nullptr ? e->repl_blk : log;
    } else if (log >= n - 2 && m_served[j]) {
      phys[j] = m_dwTableBlk[j][log == n - 1 ? 0 : 1];
    } else {
      // Pool blocks are deselected; a socket without tables has no table block.
      phys[j] = kNoBlock;
    }
  }
}

uint32_t BBMgr_MTK_YVD::NumWordsProgPerPageGet(uint32_t blk, uint32_t) {
  return m_page_size + (m_spare_in_page || blk >= m_dwEffectiveBlocks ? m_spare_sz_words : 0);
}

uint32_t BBMgr_MTK_YVD::NumWordsReadPerPageGet(uint32_t, uint32_t) {
  return m_page_size + (m_spare_in_page == 1 ? m_spare_sz_words : 0);
}

void BBMgr_MTK_YVD::PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t** ptr, ImagePageInfo& ipi) {
  const uint32_t n = m_dev_blocks, t = m_usBBTSize, half = m_mainarea_sz_bytes / 2;
  if (blk >= n || page >= m_pages_per_blk) ErrorF(TC_ADDR_RANGE, __LINE__, nullptr);
  BadBlockMgr::PageDataGet(blk, page, mode, ptr, ipi);
  if (blk < n - 2) return;
  const uint32_t tablePages = (t + half - 1) / half;
  if (page != 0 && page != 3 && !(page >= 4 && page - 4 < tablePages)) return;
  const uint8_t* image = ptr[0];
  mode = DATA_MODE_PER_SOCKET;
  for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) {
    if (!m_served[i]) {
      ptr[i] = nullptr;
      continue;
    }
    uint8_t* buf = m_pPageBuf[i];
    std::memcpy(buf, image, m_page_sz_bytes);
    // Generated bytes and the code in the target's byte order.
    BBMgr_SwapEndian(buf, m_page_sz_bytes, nullptr, 0);
    if (page == 0) {
      PutLE16(buf + 12, static_cast<uint16_t>(m_dwNextReplBlk[i]));
    } else if (page == 3) {
      std::memcpy(buf, m_pbBitMaskTable[i], m_usBitMaskSize);
    } else {
      const uint32_t k = page - 4;
      std::memcpy(buf, m_pbBadBlkTable[i] + k * half, std::min(half, t - k * half));
    }
    if (m_page_size > 512) codec::UpdateECCLargeBlk(buf, buf + m_mainarea_sz_bytes);
    BBMgr_SwapEndian(buf, m_page_sz_bytes, nullptr, 0);
    ptr[i] = buf;
  }
}

BBM_REGISTER_CLASS(148, "BBMgr_MTK_YVD", BBMgr_MTK_YVD)
