#include "bbm/remap/BBMgr_YX_HIFFS.h"

#include <cstring>

#include "bbm/core/ReservePool.h"
#include "bbm/core/ServedSockets.h"
#include "bbm/format/BbmMapPage.h"

using namespace bbmformat;

namespace {

// The pool's max + 2 entries must fit one map page.
constexpr uint32_t kMaxBad = kBbmMapEntries - 2;

}  // namespace

int BBMgr_YX_HIFFS::Initialize() {
  if (BadBlockMgr::Initialize() != 0) return 1;
  if (m_MapPageBuf_1[0] == nullptr) SocketPagesAlloc(m_MapPageBuf_1, m_page_sz_bytes, __LINE__);
  if (m_MapPageBuf_2[0] == nullptr) SocketPagesAlloc(m_MapPageBuf_2, m_page_sz_bytes, __LINE__);
  for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) {
    std::memset(m_MapPageBuf_1[i], 0xFF, m_page_sz_bytes);
    std::memset(m_MapPageBuf_2[i], 0xFF, m_page_sz_bytes);
  }
  if (m_blk_bad_max > kBbmMapEntries) {
    EventLogF("ERROR: ONLY 120 bad blocks at maximum supported!, but currently m_blk_bad_max = #%d\n", m_blk_bad_max);
    ErrorF(TC_JOB_SETUP, __LINE__, "Too many bad block allowed");
  }
  // The map page lists the whole pool, its two map blocks included: 119 and
  // 120 would overrun its entries, so they are refused with a line that says so.
  if (m_blk_bad_max > kMaxBad) {
    EventLogF(
        "ERROR: ONLY %d bad blocks at maximum supported (the map page's %d entries hold the pool of "
        "m_blk_bad_max + 2 blocks), but currently m_blk_bad_max = #%d\n",
        static_cast<int>(kMaxBad), static_cast<int>(kBbmMapEntries), static_cast<int>(m_blk_bad_max));
    ErrorF(TC_JOB_SETUP, __LINE__, "Too many bad block allowed");
  }
  const uint32_t blocks = NumBlocksProgGet();
  if (uint64_t{m_blk_bad_max} + 2 > blocks)
    ErrorF(TC_JOB_SETUP, __LINE__, "The image does not reach the BBM map blocks");
  m_Map_LogBlk_1 = blocks - m_blk_bad_max - 1;
  m_Map_LogBlk_2 = m_Map_LogBlk_1 - 1;
  EventLogF(
      "The two sectors(#%d, #%d) of sector table are reserved as 'BBM map blocks' and there should be empty in your "
      "data file\n",
      m_Map_LogBlk_1, m_Map_LogBlk_2);
  m_Pool_StartBlk = m_dev_blocks - m_blk_bad_max - 2;
  for (uint32_t b = m_Pool_StartBlk; b < blocks; ++b)
    if (b != m_Map_LogBlk_1 && b != m_Map_LogBlk_2) m_flashapi_p->SectorSelectSet(SECTOR_MAP_PROG, b, 0);
  m_flashapi_p->SectorSelectSet(SECTOR_MAP_PROG, m_Map_LogBlk_1, 1);
  m_flashapi_p->SectorSelectSet(SECTOR_MAP_PROG, m_Map_LogBlk_2, 1);
  m_flashapi_p->SectorMapCommit();
  for (bool& s : m_served) s = true;
  return 0;
}

BBMgr_YX_HIFFS::~BBMgr_YX_HIFFS() {
  SocketPagesFree(m_MapPageBuf_1);
  SocketPagesFree(m_MapPageBuf_2);
}

bool BBMgr_YX_HIFFS::BadBlocksReadNotify() {
  if (BadBlockMgr::BadBlocksReadNotify()) return true;
  const uint32_t p = m_Pool_StartBlk;
  const uint32_t poolBlocks = m_dev_blocks - p;
  for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) {
    // The framework failed this socket and kept only part of its list.
    m_served[i] = bbmcore::ListKept(*this, i);
    m_Map_PhyBlk_1[i] = m_Map_PhyBlk_2[i] = bbmcore::kNoBlock;
    std::memset(m_MapPageBuf_1[i], 0xFF, m_page_sz_bytes);
    std::memset(m_MapPageBuf_2[i], 0xFF, m_page_sz_bytes);
    if (!m_served[i]) continue;
    const bbmcore::BadSet bad = bbmcore::BadSet::OfDut(*this, i);
    bbmcore::ReservePool pool(bad, {p, m_dev_blocks - 1});
    // At most max blocks are listed in a pool of max + 2: the takes cannot fail.
    pool.TakeBottom(&m_Map_PhyBlk_2[i]);
    pool.TakeBottom(&m_Map_PhyBlk_1[i]);
    bbmcore::ReplaceListed(bad.Entries(), bad.Count(), pool, {0, p, bbmcore::End::kTop, p});

    uint32_t entries[kBbmMapEntries];
    for (uint32_t k = 0; k < poolBlocks; ++k) entries[k] = kBbmFree;
    entries[m_Map_PhyBlk_1[i] - p] = entries[m_Map_PhyBlk_2[i] - p] = kBbmMapBlock;
    for (const BadBlkTable& e : BadList(i)) {
      if (e.bad_blk >= p)
        entries[e.bad_blk - p] = kBbmBadPoolBlock;
      else
        entries[e.repl_blk - p] = e.bad_blk;
    }
    BbmMapPageWrite(m_MapPageBuf_2[i], 1, 0, entries, poolBlocks);
    BbmMapPageWrite(m_MapPageBuf_1[i], 0, 0, entries, poolBlocks);
  }
  return false;
}

void BBMgr_YX_HIFFS::BlockNumTranslate(uint32_t log, uint32_t* phys) {
  for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) {
    phys[i] = log;
    if (!m_served[i]) {
      phys[i] = bbmcore::kNoBlock;
    } else if (log == m_Map_LogBlk_1) {
      phys[i] = m_Map_PhyBlk_1[i];
    } else if (log == m_Map_LogBlk_2) {
      phys[i] = m_Map_PhyBlk_2[i];
    } else if (const BadBlkTable* e = bbmcore::BadSet::OfDut(*this, i).Find(log)) {
      phys[i] = e->repl_blk;
    }
  }
}

void BBMgr_YX_HIFFS::PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t** ptr, ImagePageInfo& ipi) {
  BadBlockMgr::PageDataGet(blk, page, mode, ptr, ipi);
  const bool map = page == 0 && (blk == m_Map_LogBlk_1 || blk == m_Map_LogBlk_2);
  const bool all = bbmcore::AllServed(m_served);
  if (!map && all) return;
  mode = DATA_MODE_PER_SOCKET;
  for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) {
    if (map) ptr[i] = blk == m_Map_LogBlk_1 ? m_MapPageBuf_1[i] : m_MapPageBuf_2[i];
    if (!m_served[i]) ptr[i] = nullptr;
  }
}

BBM_REGISTER_CLASS(214, "BBMgr_YX_HIFFS", BBMgr_YX_HIFFS)
