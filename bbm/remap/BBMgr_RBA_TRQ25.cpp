#include "bbm/remap/BBMgr_RBA_TRQ25.h"

#include <algorithm>
#include <cstring>

#include "bbm/codec/BrcmBch4.h"
#include "bbm/core/ReservePool.h"
#include "bbm/format/RbaTablePage.h"
#include "frame/LM_Phapi.h"

namespace {
constexpr uint32_t kUbaSize = 1976;
constexpr uint32_t kRbaStart = 1984;
}  // namespace

BBMgrRBATRQ25::~BBMgrRBATRQ25() {
  SocketPagesFree(m_dwBlockMap);
  SocketPagesFree(m_pBBTPage);
  SocketPagesFree(m_pBBTFillPage);
}

int BBMgrRBATRQ25::Initialize() { return InitializeLayout(kUbaSize, kRbaStart); }

int BBMgrRBATRQ25::InitializeLayout(uint32_t ubaSize, uint32_t rbaStart) {
  m_usUBAStart = 0;
  m_usUBASize = ubaSize;
  m_usBBTBlock = ubaSize;
  m_usDupBBTBlock = ubaSize + 1;
  m_usRBAStart = rbaStart;
  // The layout needs an RBA, and the spare code whole 512-byte sectors with a
  // 16-byte spare chunk each.
  if (m_dev_blocks <= m_usRBAStart) {
    ErrorF(TC_JOB_SETUP, __LINE__, "Device of %u blocks has no reserved block area above block %u", m_dev_blocks,
           m_usRBAStart - 1);
  }
  const uint32_t sectors = m_mainarea_sz_bytes / BrcmBch4::kSectorBytes;
  if (sectors == 0 || m_mainarea_sz_bytes % BrcmBch4::kSectorBytes != 0 ||
      m_spare_sz_bytes < sectors * BrcmBch4::kChunkBytes) {
    ErrorF(TC_JOB_SETUP, __LINE__, "Page of %u+%u bytes does not fit the table's spare code", m_mainarea_sz_bytes,
           m_spare_sz_bytes);
  }
  m_usRBASize = m_dev_blocks - m_usRBAStart;
  EventLogF("Device Total Blocks=%d, Reserved Area Blocks = %d", static_cast<int>(m_dev_blocks),
            static_cast<int>(m_usRBASize));
  EventLogF("User Block Start=%d", static_cast<int>(m_usUBAStart));
  if (m_img_blocks > m_dev_blocks) ErrorF(TC_JOB_SETUP, __LINE__, "Image blks exceed device blks");
  // Every listed block must find a replacement and a pair in the table page.
  m_blk_bad_max = std::min({m_blk_bad_max, m_usRBASize, rba::Capacity(m_mainarea_sz_bytes)});
  if (BadBlockMgr::Initialize() != 0) return 1;

  SocketPagesAlloc(m_dwBlockMap, 4 * m_dev_blocks, __LINE__, 0xFF, TC_JOB_SETUP,
                   "Not enough memory for the block maps");
  SocketPagesAlloc(m_pBBTPage, m_page_sz_bytes, __LINE__, 0x00, TC_JOB_SETUP, "Not enough memory for the table pages");
  SocketPagesFree(m_pBBTFillPage);
  uint8_t* fill = static_cast<uint8_t*>(m_flashapi_p->MemAlloc(m_page_sz_bytes));
  if (fill == nullptr) ErrorF(TC_JOB_SETUP, __LINE__, "Not enough memory for the filler page");
  m_pBBTFillPage[0] = fill;
  std::memset(fill, 0x00, m_mainarea_sz_bytes);
  std::memset(fill + m_mainarea_sz_bytes, 0xFF, m_page_sz_bytes - m_mainarea_sz_bytes);
  BrcmBch4::SetSpareAreaValues(fill, m_mainarea_sz_bytes, fill + m_mainarea_sz_bytes, m_spare_sz_bytes);

  for (uint32_t b = m_usBBTBlock; b < m_dev_blocks; ++b) m_flashapi_p->SectorSelectSet(SECTOR_MAP_PROG, b, 0);
  m_flashapi_p->SectorMapCommit();
  m_flashapi_p->SectorSelectSet(SECTOR_MAP_PROG, m_usBBTBlock, 1);
  m_flashapi_p->SectorSelectSet(SECTOR_MAP_PROG, m_usDupBBTBlock, 1);
  m_flashapi_p->SectorMapCommit();
  return 0;
}

void BBMgrRBATRQ25::BlockNumTranslate(uint32_t log, uint32_t* phys) {
  if (log >= NumBlocksProgGet() || m_dwBlockMap[0] == nullptr) ErrorF(TC_ADDR_RANGE, __LINE__, nullptr);
  for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) phys[i] = Map(i)[log];
}

bool BBMgrRBATRQ25::BadBlocksReadNotify() {
  if (BadBlockMgr::BadBlocksReadNotify()) return true;
  const bool stop = MapBlocks();
  BMPBufferGenerate();
  return stop;
}

bool BBMgrRBATRQ25::MapBlocks() {
  bool stop = false;
  const uint16_t active = ::ActiveDUTMaskGet();
  for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) {
    const bbmcore::BadSet bad = bbmcore::BadSet::OfDut(*this, i);
    BadBlkInfo& info = m_stBadBlkInfo[i];
    info.dwSignature = rba::kSignature;
    // The framework's own block-0 check has reported this socket already:
    // the line stays, the report is not repeated.
    if (bad.Has(0)) EventLogF("0 block is bad block on DUT%d \n", static_cast<int>(SocketNumChange(i + 1)));

    uint32_t* map = Map(i);
    for (uint32_t b = 0; b < m_dev_blocks; ++b) map[b] = b;
    bbmcore::ReservePool pool(bad, {m_usRBAStart, m_dev_blocks - 1});
    bbmcore::ReplaceRule rule;
    rule.from = 0;
    rule.to = m_usRBAStart;
    const bbmcore::ReplaceOutcome out =
        bbmcore::ReplaceListed(bad.Entries(), bad.Count(), pool, rule, map, m_dev_blocks);
    info.dwBadBlkCnt = bad.CountIn(0, m_usBBTBlock) + pool.PassedTop();
    info.dwReDirectBlkIdx = pool.NextTop();

    // Copy 1 on the window's lowest good block, copy 2 on its highest above it.
    bbmcore::ReservePool window(bad, {m_usBBTBlock, m_usRBAStart - 1});
    uint32_t copy1 = bbmcore::kNoBlock, copy2 = bbmcore::kNoBlock;
    const bool placed = window.TakeBottom(&copy1) && window.TakeTop(&copy2);
    map[m_usBBTBlock] = placed ? copy1 : bbmcore::kNoBlock;
    map[m_usDupBBTBlock] = placed ? copy2 : bbmcore::kNoBlock;
    if (!(active & (1u << i))) continue;
    // A socket short of table blocks or replacements fails alone; the others
    // carry on.
    if (!placed && FailSocket(i, 0, "Not enough good blocks for both BBT copies on Skt%d",
                              static_cast<int>(SocketNumChange(i + 1))) == 0)
      stop = true;
    if (out.unserved != 0 && FailSocket(i, 0, "Not enough reserved blocks on Skt%d: %u bad blocks unreplaced",
                                        static_cast<int>(SocketNumChange(i + 1)), out.unserved) == 0)
      stop = true;
  }
  return stop;
}

void BBMgrRBATRQ25::BMPBufferGenerate() {
  for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) {
    uint8_t* page = m_pBBTPage[i];
    const BadBlkInfo& info = m_stBadBlkInfo[i];
    rba::TableStart(page, m_mainarea_sz_bytes, {info.dwSignature, info.dwBadBlkCnt, info.dwReDirectBlkIdx},
                    rba::Order::kBigEndian);
    uint32_t n = 0;
    for (const BadBlkTable& e : BadList(i)) {
      if (e.bad_blk >= m_usRBAStart) continue;
      rba::TablePairPut(page, m_mainarea_sz_bytes, n++, e.bad_blk, e.repl_blk, rba::Order::kBigEndian);
    }
    std::memset(page + m_mainarea_sz_bytes, 0xFF, m_page_sz_bytes - m_mainarea_sz_bytes);
    BrcmBch4::SetSpareAreaValues(page, m_mainarea_sz_bytes, page + m_mainarea_sz_bytes, m_spare_sz_bytes);
  }
}

void BBMgrRBATRQ25::PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t** ptr, ImagePageInfo& ipi) {
  BadBlockMgr::PageDataGet(blk, page, mode, ptr, ipi);
  if (blk != m_usBBTBlock && blk != m_usDupBBTBlock) return;
  // A socket without its table block (it failed for want of one) gets no data.
  mode = DATA_MODE_PER_SOCKET;
  for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) {
    uint8_t* data = page == 0 ? m_pBBTPage[i] : m_pBBTFillPage[0];
    ptr[i] = Map(i)[blk] == bbmcore::kNoBlock ? nullptr : data;
  }
}

BBM_REGISTER_CLASS(275, "BBMgr_RBA_TRQ25", BBMgrRBATRQ25)
