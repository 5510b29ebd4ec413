// Scheme 336 "Three Region With BBT and ECC".
#include "bbm/remap/BBMgr_Three_Region_With_BBT_ECC.h"

#include "AlgorithmTypes.h"
#include "bbm/core/ReservePool.h"
#include "bbm/format/ThreeRegionTablePage.h"
#include "frame/LM_Phapi.h"

namespace {
const char* const kNoMemory = "Malloc is not successful.";
}  // namespace

int BBMgr_ThreeRegionWithBBTECC::Initialize() {
  BadBlockMgr::Initialize();
  // The table page's layout is this geometry's; a 16-bit bus would double its bytes.
  if (m_page_size != 2048 || m_spare_sz_words != 128 || m_dev_word_size != 1 || m_dev_blocks != 1024 ||
      m_blk_bad_max != bbmformat::kThreeRegionEntries) {
    ErrorF(TC_JOB_SETUP, __LINE__, "Current only support 2048+128 8bit.");
  }
  SocketPagesAlloc(m_pPageBuf, m_dev_page_sz_bytes, __LINE__, 0xFF, TC_JOB_SETUP, kNoMemory);
  for (uint32_t*& map : m_pdwBlockMap) {
    if (map == nullptr) map = static_cast<uint32_t*>(m_flashapi_p->MemAlloc(4 * m_dev_blocks));
    if (map == nullptr) ErrorF(TC_JOB_SETUP, __LINE__, "%s", kNoMemory);
  }
  m_dwProgRegionBlocks = 943;
  m_flashapi_p->SFValueGet("The Number Of Block in Program Region", &m_dwProgRegionBlocks);
  if (m_dwProgRegionBlocks > kTableBlock - kBootBlocks) {
    ErrorF(TC_JOB_SETUP, __LINE__, "The Program Region reaches the table blocks.");
  }
  // Logical blocks 1,002 and 1,003 carry the table: the program window (the
  // host's image blocks, whatever the data file's size) must reach them.
  if (NumBlocksProgGet() < kTableBlock + 2) {
    ErrorF(TC_JOB_SETUP, __LINE__, "Image blks do not reach the table blocks");
  }
  m_flashapi_p->SectorSelectSet(SECTOR_MAP_PROG, kTableBlock, 1);
  m_flashapi_p->SectorSelectSet(SECTOR_MAP_PROG, kTableBlock + 1, 1);
  m_flashapi_p->SectorMapCommit();
  return 0;
}

uint32_t BBMgr_ThreeRegionWithBBTECC::NumBlocksProgGet() {
  const uint32_t usable = m_dev_blocks - m_blk_bad_max;
  return m_img_blocks < usable ? m_img_blocks : usable;
}

void BBMgr_ThreeRegionWithBBTECC::BlockNumTranslate(uint32_t log, uint32_t* phys) {
  for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) {
    phys[i] = log < m_dev_blocks && m_pdwBlockMap[i] != nullptr ? m_pdwBlockMap[i][log] : kNoBlock;
  }
}

void BBMgr_ThreeRegionWithBBTECC::ResetVariantBeforeBBScan() {
  for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) {
    if (m_pPageBuf[i] == nullptr || m_pdwBlockMap[i] == nullptr) ErrorF(TC_JOB_SETUP, __LINE__, "%s", kNoMemory);
    bbmformat::ThreeRegionPageReset(m_pPageBuf[i]);
    for (uint32_t b = 0; b < m_dev_blocks; ++b) m_pdwBlockMap[i][b] = kNoBlock;
    m_dwNextReplBlk[i] = m_dev_blocks - 1;
  }
}

bool BBMgr_ThreeRegionWithBBTECC::MapBlocks(uint32_t dut) {
  uint32_t* map = m_pdwBlockMap[dut];
  const bbmcore::BadSet bad = bbmcore::BadSet::OfDut(*this, dut);
  // The table blocks skip from 1,002; the pool lies above them, so the two never meet.
  uint32_t table = kTableBlock;
  for (uint32_t b = kTableBlock; b < kTableBlock + 2; ++b) {
    while (bad.Has(table)) ++table;
    map[b] = table++;
  }
  bbmcore::ReservePool pool(bad, {table, m_dev_blocks - 1, bbmcore::ReservePool::kConsecutive});
  uint8_t* page = m_pPageBuf[dut];
  // Entry k names the k-th pool block handed out, block D - k.
  const auto entry = [&](uint32_t from, uint32_t to) {
    const uint32_t k = m_dev_blocks - to;
    if (k >= 1 && k <= bbmformat::kThreeRegionEntries) bbmformat::ThreeRegionEntrySet(page, k, from, to);
  };
  const uint32_t progEnd = kBootBlocks + m_dwProgRegionBlocks;
  for (uint32_t b = 0; b < kTableBlock; ++b) {
    // A bad boot block stays unprogrammed on this socket: no block.
    map[b] = b < kBootBlocks && bad.Has(b) ? kNoBlock : b;
    if (b < kBootBlocks || b >= progEnd || !bad.Has(b)) continue;
    entry(b, pool.NextTop());
    const uint32_t r = bbmcore::TakeChain(pool, bbmcore::End::kTop, entry);
    map[b] = r;
    if (r == kNoBlock) return false;
  }
  m_dwNextReplBlk[dut] = m_dev_blocks - 1 - pool.TakenTop();
  return true;
}

bool BBMgr_ThreeRegionWithBBTECC::BadBlocksReadNotify() {
  // The boot rule stands in for the framework's checks.
  bool stop = false;
  bool failed[MAX_SOCKET_NUM] = {};
  for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) {
    const int socket = static_cast<int>(SocketNumChange(i + 1));
    if (m_bad_blk_cnt[i] > m_blk_bad_max) {
      EventLogF("Too many bad blocks on Skt%d, need:%d blocks", socket, static_cast<int>(m_bad_blk_cnt[i] + 1));
      m_bad_blk_cnt[i] = m_blk_bad_max;
      failed[i] = true;
    } else {
      uint32_t run = 0;
      for (uint32_t b = 0; b < kBootBlocks && run < 8; ++b) run = IsListedBad(i, b) ? run + 1 : 0;
      if (run == 8) {
        EventLogF("BOOT region haven't got 1 or more normal block in each 8 blocks on Skt%d", socket);
        failed[i] = true;
      }
    }
    if (failed[i] && (::ActiveDUTMaskGet() & (1u << i)) != 0 &&
        FailSockets(AlgorithmTypes::READ, static_cast<uint8_t>(1u << i), 0, 1) == 0) {
      stop = true;
    }
  }
  if (stop) return true;
  for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) {
    if (failed[i]) continue;
    if (!MapBlocks(i)) {
      for (uint32_t b = 0; b < m_dev_blocks; ++b) m_pdwBlockMap[i][b] = kNoBlock;
      if ((::ActiveDUTMaskGet() & (1u << i)) != 0 &&
          FailSocket(i, 0, "Not enough good blocks in the reserve pool on DUT%u \n",
                     static_cast<unsigned>(SocketNumChange(i + 1))) == 0) {
        stop = true;
      }
      continue;
    }
    for (const BadBlkTable& e : BadList(i)) {
      if (e.bad_blk < kBootBlocks) bbmformat::ThreeRegionBootFlagSet(m_pPageBuf[i], e.bad_blk);
    }
    bbmformat::ThreeRegionPageSeal(m_pPageBuf[i], m_dev_blocks - 1 - m_dwNextReplBlk[i]);
  }
  return stop;
}

void BBMgr_ThreeRegionWithBBTECC::PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t** ptr,
                                              ImagePageInfo& ipi) {
  const uint32_t progEnd = kBootBlocks + m_dwProgRegionBlocks;
  if (blk < progEnd) {
    BadBlockMgr::PageDataGet(blk, page, mode, ptr, ipi);
  } else if (blk >= kTableBlock && page < 2) {
    mode = DATA_MODE_PER_SOCKET;
    for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) ptr[i] = m_pPageBuf[i];
  } else {
    mode = DATA_MODE_SHARED;
    for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) ptr[i] = nullptr;
    return;
  }
  // A socket without a block (a bad boot block's) gets no data.
  NullPagesWithoutBlock(m_pdwBlockMap, blk, mode, ptr);
}

BBMgr_ThreeRegionWithBBTECC::~BBMgr_ThreeRegionWithBBTECC() {
  SocketPagesFree(m_pPageBuf);
  for (uint32_t*& map : m_pdwBlockMap) {
    if (map != nullptr) m_flashapi_p->MemFree(map);
    map = nullptr;
  }
}

BBM_REGISTER_CLASS(336, "BBMgr_Three_Region_With_BBT_ECC", BBMgr_ThreeRegionWithBBTECC)
