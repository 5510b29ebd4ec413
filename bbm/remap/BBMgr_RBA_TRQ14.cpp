#include "bbm/remap/BBMgr_RBA_TRQ14.h"

#include <cstring>

#include "bbm/core/KeptBlocks.h"
#include "bbm/format/RbaTablePage.h"
#include "bbm/partition_bbt/Rs10Ecc.h"

namespace {
constexpr uint32_t kUbaStart = 1;
constexpr uint32_t kUbaSize = 959;
constexpr uint32_t kRbaStart = 960;
}  // namespace

BBMgrRBATRQ14::~BBMgrRBATRQ14() { SocketPagesFree(m_PBankpage); }

uint32_t BBMgrRBATRQ14::Sectors() const { return (m_mainarea_sz_bytes + rba::kSectorData - 1) / rba::kSectorData; }

void BBMgrRBATRQ14::Calculate_ECC(uint8_t* data, uint8_t* spare) {
  // The sector code reads the 518 covered bytes of one 528-byte run.
  uint8_t sector[Rs10Ecc::kSectorBytes];
  std::memcpy(sector, data, rba::kSectorData);
  std::memcpy(sector + rba::kSectorData, spare, Rs10Ecc::kSectorCoveredBytes - rba::kSectorData);
  Rs10Ecc::EncodeSector(sector);
  std::memcpy(spare + 6, sector + Rs10Ecc::kSectorCoveredBytes, Rs10Ecc::kParityBytes);
}

int BBMgrRBATRQ14::Initialize() {
  m_usBBTBlock = 0;
  m_usUBAStart = kUbaStart;
  m_usUBASize = kUbaSize;
  m_usRBAStart = kRbaStart;
  // Whole 512-byte sectors whose 528-byte runs fit the page.
  if (m_mainarea_sz_bytes == 0 || m_mainarea_sz_bytes % rba::kSectorData != 0 ||
      m_spare_sz_bytes < Sectors() * (rba::kSectorBytes - rba::kSectorData)) {
    ErrorF(TC_JOB_SETUP, __LINE__, "Page of %u+%u bytes does not hold the table's 528-byte sectors",
           m_mainarea_sz_bytes, m_spare_sz_bytes);
  }
  m_usRBASize = m_dev_blocks > m_usRBAStart ? m_dev_blocks - m_usRBAStart : 0;
  if (rbacommon::Open(*this,
                      {"Device Total Blocks=%d, Reserved Area Blocks = %d", m_usRBAStart, m_usRBASize, m_usUBAStart,
                       rba::Capacity(rba::kSectorData * Sectors()), 0x00},
                      m_dwBlockMap, m_pBBTPage, __LINE__) != 0)
    return 1;
  if (m_PBankpage[0] == nullptr) {
    m_PBankpage[0] = static_cast<uint8_t*>(m_flashapi_p->MemAlloc(m_page_sz_bytes));
    if (m_PBankpage[0] == nullptr) ErrorF(TC_JOB_SETUP, __LINE__, "No enough space for malloc m_PBankpage.");
  }
  uint8_t* fill = m_PBankpage[0];
  // Spare bytes past the last sector stay erased.
  std::memset(fill, 0xFF, m_page_sz_bytes);
  for (uint32_t s = 0; s < Sectors(); ++s) {
    uint8_t* sector = fill + rba::kSectorBytes * s;
    std::memset(sector, 0x00, rba::kSectorData);
    Calculate_ECC(sector, sector + rba::kSectorData);
  }

  // Logical 0 is the table (page 0) and its filler (the other pages), and
  // the RBA gets no image data: image data in either would be lost.
  bbmcore::KeptAreaImageCheck(*this, {m_usBBTBlock, m_usBBTBlock + 1, "table"});
  bbmcore::KeptAreaImageCheck(*this, {m_usRBAStart, m_dev_blocks, "reserved block area"});
  m_flashapi_p->SectorSelectSet(SECTOR_MAP_PROG, m_usBBTBlock, 1);
  m_flashapi_p->SectorMapCommit();
  for (uint32_t b = m_usRBAStart; b < m_dev_blocks; ++b) m_flashapi_p->SectorSelectSet(SECTOR_MAP_PROG, b, 0);
  m_flashapi_p->SectorMapCommit();
  return 0;
}

bool BBMgrRBATRQ14::BadBlocksReadNotify() {
  // Block 0 holds the table even when bad; MapBlocks reports it.
  if (ListChecks(false)) return true;
  const bool stop = MapBlocks();
  BMPBufferGenerate();
  return stop;
}

bool BBMgrRBATRQ14::MapBlocks() {
  bool stop = false;
  for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) {
    const bbmcore::BadSet bad = bbmcore::BadSet::OfDut(*this, i);
    BadBlkInfo& info = m_stBadBlkInfo[i];
    info.dwSignature = rba::kSignatureBlock0;
    uint32_t* map = rbacommon::MapOf(m_dwBlockMap[i]);
    bbmcore::ReservePool pool(bad, {m_usRBAStart, m_dev_blocks - 1});
    bbmcore::ReplaceRule rule;
    rule.from = 0;
    rule.to = m_usRBAStart;
    const bool shortOfPool = rbacommon::MapSocket(*this, i, pool, rule, map, &stop).unserved != 0;
    info.dwBadBlkCnt = bad.CountIn(0, m_usRBAStart) + pool.PassedTop();
    info.dwReDirectBlkIdx = pool.NextTop();
    if (shortOfPool) continue;  // failed alone, without a block
    // The table stays in block 0. A bad block 0 fails the socket, and the
    // socket's table block is none, so the bad block is never programmed.
    map[m_usBBTBlock] = m_usBBTBlock;
    if (bad.Has(m_usBBTBlock)) {
      rbacommon::DropSocket(*this, map);
      if (rbacommon::FailActive(*this, i, "0 block is bad block on DUT%d \n")) stop = true;
    }
  }
  return stop;
}

void BBMgrRBATRQ14::BMPBufferGenerate() {
  for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) {
    uint8_t* page = m_pBBTPage[i];
    const BadBlkInfo& info = m_stBadBlkInfo[i];
    std::memset(page, 0xFF, m_page_sz_bytes);
    rba::SectorTableStart(page, Sectors(), {info.dwSignature, info.dwBadBlkCnt, info.dwReDirectBlkIdx},
                          rba::Order::kLittleEndian);
    uint32_t n = 0;
    for (const BadBlkTable& e : BadList(i)) {
      if (e.bad_blk >= m_usRBAStart) continue;
      rba::SectorTablePairPut(page, Sectors(), n++, e.bad_blk, e.repl_blk, rba::Order::kLittleEndian);
    }
    for (uint32_t s = 0; s < Sectors(); ++s) {
      uint8_t* sector = page + rba::kSectorBytes * s;
      Calculate_ECC(sector, sector + rba::kSectorData);
    }
  }
}

void BBMgrRBATRQ14::PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t** ptr, ImagePageInfo& ipi) {
  BadBlockMgr::PageDataGet(blk, page, mode, ptr, ipi);
  rbacommon::LeaveOutNoBlock(*this, m_dwBlockMap, blk, mode, ptr);
  if (blk != m_usBBTBlock) return;
  rbacommon::ServeTablePage(m_dwBlockMap, m_pBBTPage, blk, mode, ptr);
  if (page == 0) return;
  for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i)
    if (ptr[i] != nullptr) ptr[i] = m_PBankpage[0];
}

BBM_REGISTER_CLASS(277, "BBMgr_RBA_TRQ14", BBMgrRBATRQ14)
