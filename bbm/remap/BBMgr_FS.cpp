#include "bbm/remap/BBMgr_FS.h"

#include <cstring>
#include <initializer_list>

#include "bbm/core/ReservePool.h"
#include "bbm/core/ServedSockets.h"
#include "frame/LM_Phapi.h"

int BBMgrFS::Initialize() {
  EventLogF("No image page get.\n");
  m_usRBABlkAmount = m_blk_bad_max;
  m_page_bytes = m_dev_word_size * (m_page_size + m_spare_sz_words);
  if (BadBlockMgr::Initialize() != 0) return 1;
  if (m_FsMapBuf[0] == nullptr)
    SocketPagesAlloc(m_FsMapBuf, m_page_bytes, __LINE__, 0xFF, TC_JOB_SETUP, "Allocation of FS map Failed.");
  if (m_FsPage0Buf[0] == nullptr)
    SocketPagesAlloc(m_FsPage0Buf, m_page_bytes, __LINE__, 0xFF, TC_JOB_SETUP, "Allocation of FS map page 0 Failed.");
  for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) std::memset(m_FsMapBuf[i], 0xFF, m_page_bytes);
  // The map lives in block 0: that block must be good, whatever the settings asked.
  m_req_good_blk_start = 0;
  m_req_good_blk_num = 1;
  for (uint32_t& n : m_bad_blk_cnt) n = 0;
  m_usRBAStartNo = m_dev_blocks - m_blk_bad_max;
  EventLogF("m_usRBAStartNo=%d, m_usRBABlkAmount=%d", m_usRBAStartNo, m_usRBABlkAmount);
  EventLogF("m_usUBAStartNo=%d", 0);
  if (m_img_blocks > m_dev_blocks) ErrorF(TC_JOB_SETUP, __LINE__, "Image blks exceed device blks");
  if (m_blk_bad_max > m_dev_blocks) ErrorF(TC_JOB_SETUP, __LINE__, "RBA area exceeds device size.");
  if (m_usRBAStartNo == 0) ErrorF(TC_JOB_SETUP, __LINE__, "UBA start block is in RBA area.");
  // Every listed block's pair must fit the page behind its first 8 bytes.
  if (m_blk_bad_max > (m_page_bytes - 8) / 4) ErrorF(TC_JOB_SETUP, __LINE__, "Too many bad blocks for the map page");
  const uint64_t maxUser = uint64_t{m_page_bytes} * (m_dev_blocks - m_usRBABlkAmount) * m_pages_per_blk;
  const uint32_t limit = maxUser > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(maxUser);
  EventLogF("Max user data size = %d bytes", limit);
  for (bool& s : m_served) s = true;
  UserDataSizeCheck(limit);
  return 0;
}

BBMgrFS::~BBMgrFS() {
  SocketPagesFree(m_FsMapBuf);
  SocketPagesFree(m_FsPage0Buf);
}

bool BBMgrFS::BadBlocksReadNotify() {
  if (BadBlockMgr::BadBlocksReadNotify()) return true;
  return BMPBufferGenerate();
}

bool BBMgrFS::BMPBufferGenerate() {
  bool stop = false;
  const bool msbFirst = m_dev_word_size == 2 && m_flashapi_p->HWFeatureGet(8) == 0;
  for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) {
    // The framework failed this socket and kept only part of its list.
    m_served[i] = bbmcore::ListKept(*this, i);
    std::memset(m_FsMapBuf[i] + 8, 0xFF, m_page_bytes - 8);
    if (!m_served[i]) continue;
    const bbmcore::BadSet bad = bbmcore::BadSet::OfDut(*this, i);
    // Pairs in the spare would lie over the factory mark of block 0 and of
    // the page's check: the map stays in the main area, and a socket whose
    // pairs do not fit there fails alone and gets nothing.
    if (bad.Count() > MainAreaPairs()) {
      m_served[i] = false;
      stop |= FailSocket(i, 0, "Too many bad blocks for the map page on DUT%u: %u, at most %u \n", i + 1, bad.Count(),
                         MainAreaPairs()) == 0;
      continue;
    }
    if (bad.Has(0)) {
      EventLogF("Block 0 for map table is bad on DUT%d.", i + 1);
      // The framework's check reported it already unless the host kept it on.
      if (((ActiveDUTMaskGet() >> i) & 1u) != 0 &&
          FailSockets(AlgorithmTypes::READ, static_cast<uint8_t>(1u << i), 0, 0) == 0)
        stop = true;
    }
    bbmcore::ReservePool pool(bad, {m_usRBAStartNo, m_dev_blocks - 1});
    bbmcore::ReplaceListed(bad.Entries(), bad.Count(), pool, {0, bbmcore::kNoBlock, bbmcore::End::kBottom});
    uint8_t* e = m_FsMapBuf[i] + 8;
    bool short_of_pool = false;
    for (const BadBlkTable& b : BadList(i)) {
      const uint16_t repl = b.repl_blk == bbmcore::kNoBlock ? 0xFFFF : static_cast<uint16_t>(b.repl_blk);
      // A data block without a pool block leaves the socket without that block.
      short_of_pool |= b.repl_blk == bbmcore::kNoBlock && b.bad_blk < m_usRBAStartNo;
      for (uint16_t v : {static_cast<uint16_t>(b.bad_blk), repl}) {
        e[msbFirst ? 1 : 0] = static_cast<uint8_t>(v);
        e[msbFirst ? 0 : 1] = static_cast<uint8_t>(v >> 8);
        e += 2;
      }
    }
    if (short_of_pool) {
      stop |=
          bbmcore::FailServed(*this, m_served, i, 0, "Not enough good blocks in the reserve pool on DUT%u \n", i + 1);
    }
  }
  return stop;
}

void BBMgrFS::BlockNumTranslate(uint32_t log, uint32_t* phys) {
  for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) {
    phys[i] = log;
    if (!m_served[i])
      phys[i] = bbmcore::kNoBlock;
    else if (const BadBlkTable* e = bbmcore::BadSet::OfDut(*this, i).Find(log))
      phys[i] = e->repl_blk;
  }
}

void BBMgrFS::PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t** ptr, ImagePageInfo& ipi) {
  BadBlockMgr::PageDataGet(blk, page, mode, ptr, ipi);
  const bool all = bbmcore::AllServed(m_served);
  const bool map = blk == 0 && page == 0;
  if (!map && all) return;
  const uint8_t* image = ptr[0];
  mode = DATA_MODE_PER_SOCKET;
  for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) {
    if (map) {
      std::memcpy(m_FsPage0Buf[i], image, m_page_bytes);
      std::memcpy(m_FsPage0Buf[i] + 8, m_FsMapBuf[i] + 8, m_page_bytes - 8);
      ptr[i] = m_FsPage0Buf[i];
    }
    if (!m_served[i]) ptr[i] = nullptr;
  }
}

void BBMgrFS::PageDataGetRead(uint32_t blk, uint32_t page, uint8_t*& ptr, ImagePageInfo& ipi) {
  BadBlockMgr::PageDataGetRead(blk, page, ptr, ipi);
}

BBM_REGISTER_CLASS(11, "BBMgr_FS", BBMgrFS)
