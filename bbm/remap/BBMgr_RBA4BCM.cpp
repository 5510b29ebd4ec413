#include "bbm/remap/BBMgr_RBA4BCM.h"

#include <cstring>

#include "bbm/codec/BrcmBch4.h"
#include "bbm/core/KeptBlocks.h"
#include "bbm/format/RbaTablePage.h"

int BBMgrRBA4BCM::Initialize() {
  m_usRBASize = 32 * (m_dev_blocks / 1024);
  m_usRBAStart = m_dev_blocks - m_usRBASize;
  m_usUBAStart = 0;
  m_usUBASize = m_usRBAStart;
  const uint32_t window = m_mainarea_sz_bytes > 2048 ? 16 : 32;
  // The spare code needs whole 512-byte sectors with a 16-byte spare chunk
  // each, and the window a device of at least one RBA step.
  const uint32_t sectors = m_mainarea_sz_bytes / BrcmBch4::kSectorBytes;
  if (sectors == 0 || m_mainarea_sz_bytes % BrcmBch4::kSectorBytes != 0 ||
      m_spare_sz_bytes < sectors * BrcmBch4::kChunkBytes) {
    ErrorF(TC_JOB_SETUP, __LINE__, "Page of %u+%u bytes does not fit the table's spare code", m_mainarea_sz_bytes,
           m_spare_sz_bytes);
  }
  if (m_usRBASize == 0) {
    ErrorF(TC_JOB_SETUP, __LINE__, "Device of %u blocks has no reserved block area", m_dev_blocks);
  }
  m_usBBTBlock = m_usRBAStart - window;
  m_usDupBBTBlock = m_usRBAStart - 1;
  if (rbacommon::Open(*this,
                      {"Device Total Blocks=%d, Reserved Area Blocks", m_usRBAStart, m_usRBASize, m_usUBAStart,
                       rba::Capacity(m_mainarea_sz_bytes), 0x00},
                      m_dwBlockMap, m_pBBTPage, __LINE__) != 0)
    return 1;

  // The window between the copies is reserved too: a copy moved onto it
  // never meets image data, and a bad window block never gets any. Image
  // data there, or in the RBA, would be lost: the job is refused.
  bbmcore::KeptAreaImageCheck(*this, {m_usBBTBlock + 1, m_usDupBBTBlock, "table window"});
  bbmcore::KeptAreaImageCheck(*this, {m_usRBAStart, m_dev_blocks, "reserved block area"});
  m_flashapi_p->SectorSelectSet(SECTOR_MAP_PROG, m_usBBTBlock, 1);
  m_flashapi_p->SectorSelectSet(SECTOR_MAP_PROG, m_usDupBBTBlock, 1);
  m_flashapi_p->SectorMapCommit();
  for (uint32_t b = m_usBBTBlock + 1; b < m_usDupBBTBlock; ++b) m_flashapi_p->SectorSelectSet(SECTOR_MAP_PROG, b, 0);
  for (uint32_t b = m_usRBAStart; b < m_dev_blocks; ++b) m_flashapi_p->SectorSelectSet(SECTOR_MAP_PROG, b, 0);
  m_flashapi_p->SectorMapCommit();
  return 0;
}

bool BBMgrRBA4BCM::MapBlocks() {
  bool stop = false;
  for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) {
    const bbmcore::BadSet bad = bbmcore::BadSet::OfDut(*this, i);
    BadBlkInfo& info = m_stBadBlkInfo[i];
    info.dwSignature = rba::kSignature;
    uint32_t* map = rbacommon::MapOf(m_dwBlockMap[i]);
    bbmcore::ReservePool pool(bad, {m_usRBAStart, m_dev_blocks - 1, bbmcore::ReservePool::kStepOverBad, true});
    bbmcore::ReplaceRule rule;
    rule.from = 0;
    rule.to = m_usBBTBlock + 1;
    const bool shortOfPool = rbacommon::MapSocket(*this, i, pool, rule, map, &stop).unserved != 0;
    info.dwBadBlkCnt = pool.TakenTop() + pool.PassedTop();
    info.dwReDirectBlkIdx = pool.NextTop();
    if (shortOfPool) continue;  // failed alone, without a block

    // Copy 1 on the window's lowest good block, copy 2 on its highest above
    // it; a socket without both fails alone.
    const bool placed = rbacommon::PlaceCopies(bad, m_usBBTBlock, m_usDupBBTBlock, map, m_usBBTBlock, m_usDupBBTBlock);
    if (placed) continue;
    rbacommon::DropSocket(*this, map);
    if (rbacommon::FailActive(*this, i, "No good block for BBT copy 2 on Skt%d")) stop = true;
  }
  return stop;
}

void BBMgrRBA4BCM::BMPBufferGenerate() {
  for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) {
    uint8_t* page = m_pBBTPage[i];
    const BadBlkInfo& info = m_stBadBlkInfo[i];
    rbacommon::LinearTable(*this, i, page, {info.dwSignature, info.dwBadBlkCnt, info.dwReDirectBlkIdx}, m_usBBTBlock);
    BrcmBch4::SetSpareAreaValues52(page, m_mainarea_sz_bytes, page + m_mainarea_sz_bytes, m_spare_sz_bytes);
  }
}

void BBMgrRBA4BCM::PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t** ptr, ImagePageInfo& ipi) {
  BadBlockMgr::PageDataGet(blk, page, mode, ptr, ipi);
  if ((blk == m_usBBTBlock || blk == m_usDupBBTBlock) && page == 0)
    rbacommon::ServeTablePage(m_dwBlockMap, m_pBBTPage, blk, mode, ptr);
  rbacommon::LeaveOutNoBlock(*this, m_dwBlockMap, blk, mode, ptr);
}

BBM_REGISTER_CLASS(193, "BBMgr_RBA4BCM", BBMgrRBA4BCM)
