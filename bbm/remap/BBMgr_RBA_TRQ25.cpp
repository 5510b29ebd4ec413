#include "bbm/remap/BBMgr_RBA_TRQ25.h"

#include <cstring>

#include "bbm/codec/BrcmBch4.h"
#include "bbm/core/KeptBlocks.h"
#include "bbm/core/ReservePool.h"
#include "bbm/format/RbaTablePage.h"
#include "bbm/remap/RbaCommon.h"

namespace {
constexpr uint32_t kUbaSize = 1976;
constexpr uint32_t kRbaStart = 1984;
}  // namespace

BBMgrRBATRQ25::~BBMgrRBATRQ25() { SocketPagesFree(m_pBBTFillPage); }

int BBMgrRBATRQ25::Initialize() { return InitializeLayout(kUbaSize, kRbaStart); }

int BBMgrRBATRQ25::InitializeLayout(uint32_t ubaSize, uint32_t rbaStart) {
  m_usUBAStart = 0;
  m_usUBASize = ubaSize;
  m_usBBTBlock = ubaSize;
  m_usDupBBTBlock = ubaSize + 1;
  m_usRBAStart = rbaStart;
  // The spare code needs whole 512-byte sectors with a 16-byte spare chunk each.
  const uint32_t sectors = m_mainarea_sz_bytes / BrcmBch4::kSectorBytes;
  if (sectors == 0 || m_mainarea_sz_bytes % BrcmBch4::kSectorBytes != 0 ||
      m_spare_sz_bytes < sectors * BrcmBch4::kChunkBytes) {
    ErrorF(TC_JOB_SETUP, __LINE__, "Page of %u+%u bytes does not fit the table's spare code", m_mainarea_sz_bytes,
           m_spare_sz_bytes);
  }
  m_usRBASize = m_dev_blocks > m_usRBAStart ? m_dev_blocks - m_usRBAStart : 0;
  if (rbacommon::Open(*this,
                      {"Device Total Blocks=%d, Reserved Area Blocks = %d", m_usRBAStart, m_usRBASize, m_usUBAStart,
                       rba::Capacity(m_mainarea_sz_bytes), 0x00},
                      m_dwBlockMap, m_pBBTPage, __LINE__) != 0)
    return 1;
  SocketPagesFree(m_pBBTFillPage);
  uint8_t* fill = static_cast<uint8_t*>(m_flashapi_p->MemAlloc(m_page_sz_bytes));
  if (fill == nullptr) ErrorF(TC_JOB_SETUP, __LINE__, "Not enough memory for the filler page");
  m_pBBTFillPage[0] = fill;
  std::memset(fill, 0x00, m_mainarea_sz_bytes);
  std::memset(fill + m_mainarea_sz_bytes, 0xFF, m_page_sz_bytes - m_mainarea_sz_bytes);
  BrcmBch4::SetSpareAreaValues(fill, m_mainarea_sz_bytes, fill + m_mainarea_sz_bytes, m_spare_sz_bytes);

  // The table window (the two table blocks, all of whose pages the table
  // and its filler take, and the blocks above them) and the RBA get no image
  // data: image data there would be lost.
  bbmcore::KeptAreaImageCheck(*this, {m_usBBTBlock, m_usRBAStart, "table window"});
  bbmcore::KeptAreaImageCheck(*this, {m_usRBAStart, m_dev_blocks, "reserved block area"});
  for (uint32_t b = m_usBBTBlock; b < m_dev_blocks; ++b) m_flashapi_p->SectorSelectSet(SECTOR_MAP_PROG, b, 0);
  m_flashapi_p->SectorMapCommit();
  m_flashapi_p->SectorSelectSet(SECTOR_MAP_PROG, m_usBBTBlock, 1);
  m_flashapi_p->SectorSelectSet(SECTOR_MAP_PROG, m_usDupBBTBlock, 1);
  m_flashapi_p->SectorMapCommit();
  return 0;
}

bool BBMgrRBATRQ25::MapBlocks() {
  bool stop = false;
  for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) {
    const bbmcore::BadSet bad = bbmcore::BadSet::OfDut(*this, i);
    BadBlkInfo& info = m_stBadBlkInfo[i];
    info.dwSignature = rba::kSignature;
    // The framework's own block-0 check has reported this socket already:
    // the line stays, the report is not repeated.
    if (bad.Has(0)) EventLogF("0 block is bad block on DUT%d \n", static_cast<int>(SocketNumChange(i + 1)));

    uint32_t* map = Map(i);
    bbmcore::ReservePool pool(bad, {m_usRBAStart, m_dev_blocks - 1});
    bbmcore::ReplaceRule rule;
    rule.from = 0;
    rule.to = m_usRBAStart;
    const bool shortOfPool = rbacommon::MapSocket(*this, i, pool, rule, map, &stop).unserved != 0;
    info.dwBadBlkCnt = bad.CountIn(0, m_usBBTBlock) + pool.PassedTop();
    info.dwReDirectBlkIdx = pool.NextTop();
    if (shortOfPool) continue;  // failed alone, without a block

    // Copy 1 on the window's lowest good block, copy 2 on its highest above it.
    const bool placed = rbacommon::PlaceCopies(bad, m_usBBTBlock, m_usRBAStart - 1, map, m_usBBTBlock, m_usDupBBTBlock);
    // A socket short of table blocks fails alone; the others carry on.
    if (placed) continue;
    rbacommon::DropSocket(*this, map);
    if (rbacommon::FailActive(*this, i, "Not enough good blocks for both BBT copies on Skt%d")) stop = true;
  }
  return stop;
}

void BBMgrRBATRQ25::BMPBufferGenerate() {
  for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) {
    uint8_t* page = m_pBBTPage[i];
    const BadBlkInfo& info = m_stBadBlkInfo[i];
    rbacommon::LinearTable(*this, i, page, {info.dwSignature, info.dwBadBlkCnt, info.dwReDirectBlkIdx}, m_usRBAStart);
    BrcmBch4::SetSpareAreaValues(page, m_mainarea_sz_bytes, page + m_mainarea_sz_bytes, m_spare_sz_bytes);
  }
}

void BBMgrRBATRQ25::PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t** ptr, ImagePageInfo& ipi) {
  BadBlockMgr::PageDataGet(blk, page, mode, ptr, ipi);
  rbacommon::LeaveOutNoBlock(*this, m_dwBlockMap, blk, mode, ptr);
  if (blk != m_usBBTBlock && blk != m_usDupBBTBlock) return;
  // A socket without its table block (it failed for want of one) gets no data.
  rbacommon::ServeTablePage(m_dwBlockMap, m_pBBTPage, blk, mode, ptr);
  if (page == 0) return;
  for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i)
    if (ptr[i] != nullptr) ptr[i] = m_pBBTFillPage[0];
}

BBM_REGISTER_CLASS(275, "BBMgr_RBA_TRQ25", BBMgrRBATRQ25)
