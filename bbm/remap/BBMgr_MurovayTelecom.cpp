#include "bbm/remap/BBMgr_MurovayTelecom.h"

#include <cstring>
#include <initializer_list>

#include "bbm/codec/ReservedAreaEcc.h"
#include "bbm/core/KeptBlocks.h"
#include "bbm/format/RbaTablePage.h"

BBMgrMUROVAY::~BBMgrMUROVAY() {
  SocketPagesFree(m_dwBlockMap);
  SocketPagesFree(m_pBBTPage);
}

int BBMgrMUROVAY::Initialize() {
  // The table's physical blocks are the device's last two only on these
  // sizes; elsewhere they would lie in the data area.
  if (m_dev_blocks != 1024 && m_dev_blocks != 2048 && m_dev_blocks != 4096) {
    ErrorF(TC_JOB_SETUP, __LINE__, "Device of %u blocks is not served (1024, 2048 or 4096 blocks)", m_dev_blocks);
  }
  if (m_mainarea_sz_bytes < static_cast<uint32_t>(ReservedAreaEcc::kSectorBytes) || m_spare_sz_bytes < kCodeAt + 3) {
    ErrorF(TC_JOB_SETUP, __LINE__, "Page of %u+%u bytes does not fit the table's code", m_mainarea_sz_bytes,
           m_spare_sz_bytes);
  }
  m_usRBASize = 20 * (m_dev_blocks / 1024);
  m_usRBAStart = m_dev_blocks - m_usRBASize - 2;
  m_usUBAStart = 0;
  m_usBBTBlock = m_dev_blocks - 2;
  m_usDupBBTBlock = m_dev_blocks - 1;
  // The coded first sector holds (512 - 4) / 4 entries; the RBA's size is lower.
  if (rbacommon::Open(*this,
                      {"Device Total Blocks=%d, Reserved Area Blocks = %d", m_usRBAStart, m_usRBASize, m_usUBAStart,
                       rba::InfoCapacity(ReservedAreaEcc::kSectorBytes), 0xFF},
                      m_dwBlockMap, m_pBBTPage, __LINE__) != 0)
    return 1;

  // S and the pool get no image data: image data there would be lost.
  bbmcore::KeptAreaImageCheck(*this, {m_usRBAStart, m_usBBTBlock, "reserved pool"});
  m_flashapi_p->SectorSelectSet(SECTOR_MAP_PROG, m_usBBTBlock, 1);
  m_flashapi_p->SectorSelectSet(SECTOR_MAP_PROG, m_usDupBBTBlock, 1);
  m_flashapi_p->SectorMapCommit();
  for (uint32_t b = m_usRBAStart; b < m_usBBTBlock; ++b) m_flashapi_p->SectorSelectSet(SECTOR_MAP_PROG, b, 0);
  m_flashapi_p->SectorMapCommit();
  return 0;
}

void BBMgrMUROVAY::BlockNumTranslate(uint32_t log, uint32_t* phys) {
  rbacommon::Translate(*this, m_dwBlockMap, log, phys, __LINE__);
}

bool BBMgrMUROVAY::BadBlocksReadNotify() {
  if (BadBlockMgr::BadBlocksReadNotify()) return true;
  const bool stop = MapBlocks();
  BMPBufferGenerate();
  return stop;
}

bool BBMgrMUROVAY::MapBlocks() {
  bool stop = false;
  for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) {
    const bbmcore::BadSet bad = bbmcore::BadSet::OfDut(*this, i);
    BadBlkInfo& info = m_stBadBlkInfo[i];
    info.wSignature = kSignature;
    uint32_t* map = rbacommon::MapOf(m_dwBlockMap[i]);
    bbmcore::ReservePool pool(bad, {m_usRBAStart, m_dev_blocks - 3, bbmcore::ReservePool::kStepOverBad, true});
    bbmcore::ReplaceRule rule;
    rule.from = 0;
    rule.to = m_usRBAStart + 1;
    const bool shortOfPool = rbacommon::MapSocket(*this, i, pool, rule, map, &stop).unserved != 0;
    info.dwBadBlkCnt = static_cast<uint16_t>(pool.TakenTop() + pool.PassedTop());
    if (shortOfPool) continue;  // failed alone, without a block
    // The copies stay on the last two blocks; a bad one fails the socket,
    // which then gets no block at all.
    if (bad.Has(m_usBBTBlock) || bad.Has(m_usDupBBTBlock)) {
      rbacommon::DropSocket(*this, map);
      if (rbacommon::FailActive(*this, i, "BBT block is bad block on DUT%d \n")) stop = true;
      continue;
    }
    map[m_usBBTBlock] = m_usBBTBlock;
    map[m_usDupBBTBlock] = m_usDupBBTBlock;
  }
  return stop;
}

void BBMgrMUROVAY::BMPBufferGenerate() {
  for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) {
    uint8_t* page = m_pBBTPage[i];
    rba::InfoPageStart(page, m_mainarea_sz_bytes, m_stBadBlkInfo[i].dwBadBlkCnt);
    uint32_t n = 0;
    for (const BadBlkTable& e : BadList(i)) {
      if (e.bad_blk >= m_usBBTBlock) continue;
      // A bad pool block has no replacement: 0 stands for none.
      const uint32_t repl = e.bad_blk > m_usRBAStart ? 0 : e.repl_blk;
      rba::InfoEntryPut(page, m_mainarea_sz_bytes, n++, static_cast<uint16_t>(e.bad_blk), static_cast<uint16_t>(repl));
    }
    uint8_t* spare = page + m_mainarea_sz_bytes;
    std::memset(spare, 0xFF, m_page_sz_bytes - m_mainarea_sz_bytes);
    ReservedAreaEcc::MurovayCalculateECC(page, spare + kCodeAt);
  }
}

void BBMgrMUROVAY::PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t** ptr, ImagePageInfo& ipi) {
  BadBlockMgr::PageDataGet(blk, page, mode, ptr, ipi);
  if ((blk == m_usBBTBlock || blk == m_usDupBBTBlock) && page == 0)
    rbacommon::ServeTablePage(m_dwBlockMap, m_pBBTPage, blk, mode, ptr);
  rbacommon::LeaveOutNoBlock(*this, m_dwBlockMap, blk, mode, ptr);
}

BBM_REGISTER_CLASS(218, "BBMgr_MurovayTelecom", BBMgrMUROVAY)
