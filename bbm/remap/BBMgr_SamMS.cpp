#include "bbm/remap/BBMgr_SamMS.h"

#include <cstdio>
#include <cstring>

#include "AlgImagePaging.h"
#include "bbm/BBMgr_ECC.h"
#include "bbm/core/KeptBlocks.h"
#include "bbm/core/ReservePool.h"
#include "bbm/core/ServedSockets.h"
#include "frame/LM_Phapi.h"

uint32_t BBMgr_SamMS::NumBlocksProgGet() {
  const uint32_t top = m_dev_blocks - m_blk_bad_max;
  return m_img_blocks < top ? m_img_blocks : top;
}

int BBMgr_SamMS::Initialize() {
  // Slots are bus words: the layout serves 16-bit parts only.
  if (m_dev_word_size != 2) ErrorF(TC_JOB_SETUP, __LINE__, "The replacement table needs a 16-bit part");
  if (m_pages_per_blk < 2) ErrorF(TC_JOB_SETUP, __LINE__, "Bad pBFFI");
  if (uint64_t{m_blk_bad_max} + 1 >= m_dev_blocks) ErrorF(TC_JOB_SETUP, __LINE__, "RBA area exceeds device size.");
  // The table and the block after the last data block (its first page ends the data)
  // come from the host's image (erased past the job's data): its image blocks must reach T.
  if (m_img_blocks < TableLog() + 1) ErrorF(TC_JOB_SETUP, __LINE__, "Image blks do not reach the table block");
  // With the shift, T's first image page ends block T - 1; the rest of T and
  // every block above it are the table's and the replacements': image data
  // there would never reach a part.
  bbmcore::KeptAreaImageCheck(*this, {TableLog(), m_dev_blocks, "replacement table and its pool", 1});
  if (uint64_t{1} + m_dev_blocks > uint64_t{m_pages_per_blk - 1} * m_page_size)
    ErrorF(TC_JOB_SETUP, __LINE__, "The replacement table does not fit a block");
  const uint32_t pageBytes = m_page_sz_bytes;
  const uint32_t spareBytes = m_spare_sz_words * m_dev_word_size;
  SocketPagesAlloc(m_FirstPage, pageBytes, __LINE__);
  SocketPagesAlloc(m_NextPage, pageBytes, __LINE__);
  SocketPagesAlloc(m_SpareTemplate, spareBytes, __LINE__);
  void* dst = m_FirstPage[0];
  const uint32_t got = m_flashapi_p->ImageBufGet(0, &dst, pageBytes);
  if (got < pageBytes) std::memset(m_FirstPage[0] + got, 0xFF, pageBytes - got);
  std::memcpy(m_SpareTemplate[0], m_FirstPage[0] + m_page_size * m_dev_word_size, spareBytes);
  SocketPagesAlloc(m_BBFI, (m_pages_per_blk - 1) * pageBytes, __LINE__);
  if (BadBlockMgr::Initialize() != 0) return 1;
  m_flashapi_p->SectorSelectSet(SECTOR_MAP_PROG, TableLog(), 1);
  m_flashapi_p->SectorSelectSet(SECTOR_MAP_ERASE, TableLog(), 1);
  m_flashapi_p->SectorMapCommit();
  for (bool& s : m_served) s = true;
  return 0;
}

BBMgr_SamMS::~BBMgr_SamMS() {
  SocketPagesFree(m_BBFI);
  SocketPagesFree(m_FirstPage);
  SocketPagesFree(m_NextPage);
  SocketPagesFree(m_SpareTemplate);
}

uint8_t* BBMgr_SamMS::Slot(uint32_t dut, uint32_t s) const {
  return m_BBFI[dut] + uint64_t{s / m_page_size} * m_page_sz_bytes + 2 * (s % m_page_size);
}

bool BBMgr_SamMS::BadBlocksReadNotify() {
  if (BadBlockMgr::BadBlocksReadNotify()) return true;
  bool stop = false;
  const uint32_t mainBytes = m_page_size * m_dev_word_size;
  const uint32_t spareBytes = m_spare_sz_words * m_dev_word_size;
  for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) {
    std::memset(m_BBFI[i], 0xFF, (m_pages_per_blk - 1) * m_page_sz_bytes);
    m_UsedCount[i] = 0;
    // The framework failed this socket and kept only part of its list.
    m_served[i] = bbmcore::ListKept(*this, i);
    if (!m_served[i]) continue;
    const bbmcore::BadSet bad = bbmcore::BadSet::OfDut(*this, i);
    // The top max + 1 blocks: the table block first, then replacements below it.
    bbmcore::ReservePool pool(bad, {TableLog(), m_dev_blocks - 1});
    bool ok = pool.TakeTop(&m_TableBlk[i]);
    const auto out = bbmcore::ReplaceListed(bad.Entries(), bad.Count(), pool, {0, bbmcore::kNoBlock});
    // Every listed block, and every one stepped over on the way down.
    m_UsedCount[i] = bad.Count() + pool.PassedTop();
    ok &= out.unserved == 0;
    if (!ok || m_UsedCount[i] >= m_blk_bad_max) {
      m_served[i] = false;
      char line[80];
      std::snprintf(line, sizeof(line), "Number of bad blocks exceeds maximum on dut%u", SocketNumChange(i + 1));
      m_flashapi_p->EventLogPost(line);
      if (((ActiveDUTMaskGet() >> i) & 1u) != 0 &&
          FailSockets(AlgorithmTypes::READ, static_cast<uint8_t>(1u << i), 0, 1) == 0)
        stop = true;
      continue;
    }
    const auto put = [&](uint32_t s, uint32_t v) {
      uint8_t* p = Slot(i, s);
      p[0] = static_cast<uint8_t>(v);
      p[1] = static_cast<uint8_t>(v >> 8);
    };
    put(0, m_UsedCount[i]);
    for (const BadBlkTable& e : BadList(i)) put(1 + e.bad_blk, e.repl_blk);
    // Full pages: the template spare with the page's code.
    const uint32_t slots = 1 + m_dev_blocks;
    for (uint32_t pg = 0; (pg + 1) * m_page_size <= slots; ++pg) {
      uint8_t* page = m_BBFI[i] + uint64_t{pg} * m_page_sz_bytes;
      std::memcpy(page + mainBytes, m_SpareTemplate[0], spareBytes);
      make_ecc_512(page);
      std::memcpy(page + mainBytes + 8, ecc_gen, 3);
    }
  }
  return stop;
}

void BBMgr_SamMS::BlockNumTranslate(uint32_t log, uint32_t* phys) {
  for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) {
    phys[i] = log;
    if (!m_served[i] || log >= m_dev_blocks) {
      phys[i] = bbmcore::kNoBlock;
    } else if (log == TableLog()) {
      phys[i] = m_TableBlk[i];
    } else {
      const uint8_t* s = Slot(i, 1 + log);
      const uint32_t v = static_cast<uint32_t>(s[0] | s[1] << 8);
      if (v != 0xFFFF) phys[i] = v;
    }
  }
}

void BBMgr_SamMS::PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t** ptr, ImagePageInfo& ipi) {
  if (page >= m_pages_per_blk) ErrorF(TC_ADDR_RANGE, __LINE__, nullptr);
  if (blk == TableLog()) {
    for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i)
      ptr[i] = page == 0 ? m_FirstPage[0] : m_BBFI[i] + uint64_t{page - 1} * m_page_sz_bytes;
    mode = DATA_MODE_PER_SOCKET;
  } else if (page + 1 < m_pages_per_blk) {
    BadBlockMgr::PageDataGet(blk, page + 1, mode, ptr, ipi);
  } else if (blk + 1 == ipi.beg_sector + ipi.num_sectors) {
    // The next block's first page lies past the host's window.
    void* dst = m_NextPage[0];
    const uint64_t offset = (uint64_t{blk} + 1) * m_pages_per_blk * m_page_sz_bytes;
    const uint32_t got =
        offset > 0xFFFFFFFFu ? 0 : m_flashapi_p->ImageBufGet(static_cast<uint32_t>(offset), &dst, m_page_sz_bytes);
    if (got < m_page_sz_bytes) std::memset(m_NextPage[0] + got, 0xFF, m_page_sz_bytes - got);
    mode = DATA_MODE_SHARED;
    for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) ptr[i] = m_NextPage[0];
  } else {
    BadBlockMgr::PageDataGet(blk + 1, 0, mode, ptr, ipi);
  }
  const bool all = bbmcore::AllServed(m_served);
  if (all) return;
  mode = DATA_MODE_PER_SOCKET;
  bbmcore::NullUnserved(m_served, ptr);
}

BBM_REGISTER_CLASS(16, "BBMgr_SamMS", BBMgr_SamMS)
