#include "bbm/remap/BBMgr_HiFFS_ADI.h"

#include <cstdio>
#include <cstring>

#include "bbm/codec/ReservedAreaEcc.h"
#include "bbm/core/ReservePool.h"
#include "bbm/core/ServedSockets.h"
#include "bbm/format/BbmMapPage.h"
#include "bbm/format/XsrPoolControlBlock.h"
#include "frame/LM_Phapi.h"

using namespace bbmformat;

int BBMgr_ADI_HiFFS::Initialize() {
  if (BadBlockMgr::Initialize() != 0) return 1;
  SFValueGetPrivate("HiFFS Version", &m_MapTableNumBlocks, __LINE__, UnitFile());
  if (m_MapTableNumBlocks == 0) m_MapTableNumBlocks = 2;
  SFValueGetPrivate("BootCode SizeBlock", &m_BootCodeBlocks, __LINE__, UnitFile());
  for (uint32_t& n : m_bad_blk_cnt) n = 0;
  if (m_BootCodeBlocks > kBootBlocks) ErrorF(TC_JOB_SETUP, __LINE__, "BootCode SizeBlock is above 8");

  const uint64_t entries = uint64_t{m_blk_bad_max} + m_MapTableNumBlocks;
  if (m_img_blocks > m_dev_blocks) ErrorF(TC_JOB_SETUP, __LINE__, "Image blks exceed device blks");
  if (entries > m_dev_blocks) ErrorF(TC_JOB_SETUP, __LINE__, "RBA area exceeds device size.");
  // The map pages follow the data at logical P, which the pool starts at only when the
  // image covers the device.
  if (m_img_blocks != m_dev_blocks) ErrorF(TC_JOB_SETUP, __LINE__, "Image blks do not cover the device");
  m_MapEntries = static_cast<uint32_t>(entries);
  m_MapPages = (m_MapEntries + kBbmMapEntries - 1) / kBbmMapEntries;
  if (m_MapPages > m_pages_per_blk) ErrorF(TC_JOB_SETUP, __LINE__, "The pool map does not fit a block");
  m_Pool_StartBlk = m_dev_blocks - m_MapEntries;
  m_MapLogStartBlk = m_img_blocks - m_MapEntries;
  if (m_Pool_StartBlk < kBootBlocks) ErrorF(TC_JOB_SETUP, __LINE__, "RBA area exceeds device size.");

  ReleaseTables();
  for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) {
    m_MapTable[i] = static_cast<uint32_t*>(m_flashapi_p->MemAlloc(m_MapEntries * 4));
    m_MapBlocks[i] = static_cast<uint32_t*>(m_flashapi_p->MemAlloc(m_MapTableNumBlocks * 4));
    if (m_MapTable[i] == nullptr || m_MapBlocks[i] == nullptr)
      ErrorF(TC_JOB_SETUP, __LINE__, "Not enough memory for the page buffers");
    std::memset(m_MapTable[i], 0xFF, m_MapEntries * 4);
    std::memset(m_MapBlocks[i], 0xFF, m_MapTableNumBlocks * 4);
  }
  SocketPagesAlloc(m_PageBuf, m_page_sz_bytes, __LINE__);
  SocketPagesAlloc(m_BlankPage, m_page_sz_bytes, __LINE__);

  for (uint32_t b = m_BootCodeBlocks; b < kBootBlocks; ++b) m_flashapi_p->SectorSelectSet(SECTOR_MAP_PROG, b, 0);
  m_flashapi_p->SectorMapCommit();
  for (uint32_t b = m_Pool_StartBlk; b < m_Pool_StartBlk + m_MapTableNumBlocks; ++b) {
    m_flashapi_p->SectorSelectSet(SECTOR_MAP_PROG, b, 1);
    m_flashapi_p->SectorSelectSet(SECTOR_MAP_ERASE, b, 1);
  }
  m_flashapi_p->SectorMapCommit();
  for (bool& s : m_served) s = true;
  return 0;
}

void BBMgr_ADI_HiFFS::ReleaseTables() {
  for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) {
    if (m_MapTable[i] != nullptr) m_flashapi_p->MemFree(m_MapTable[i]);
    if (m_MapBlocks[i] != nullptr) m_flashapi_p->MemFree(m_MapBlocks[i]);
    m_MapTable[i] = m_MapBlocks[i] = nullptr;
  }
}

BBMgr_ADI_HiFFS::~BBMgr_ADI_HiFFS() {
  ReleaseTables();
  SocketPagesFree(m_PageBuf);
  SocketPagesFree(m_BlankPage);
}

uint32_t BBMgr_ADI_HiFFS::NumWordsProgPerPageGet(uint32_t blk, uint32_t) {
  return m_page_size + (m_spare_in_page || blk >= m_MapLogStartBlk ? m_spare_sz_words : 0);
}

bool BBMgr_ADI_HiFFS::BadBlocksReadNotify() {
  if (BadBlockMgr::BadBlocksReadNotify()) return true;
  bool stop = false;
  const uint32_t padding = kBootBlocks - m_BootCodeBlocks;
  for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) {
    // The framework failed this socket and kept only part of its list.
    m_served[i] = bbmcore::ListKept(*this, i);
    const bbmcore::BadSet bad = bbmcore::BadSet::OfDut(*this, i);
    if (!m_served[i] || bad.CountIn(1, kBootBlocks) <= padding) continue;
    m_served[i] = false;
    char line[128];
    std::snprintf(line, sizeof(line),
                  "There are too many bad blocks in boot partition on the device need:%u blocks of padding on "
                  "DUT%u \n",
                  padding, SocketNumChange(i + 1));
    m_flashapi_p->EventLogPost(line);
    if (((ActiveDUTMaskGet() >> i) & 1u) != 0 &&
        FailSockets(AlgorithmTypes::READ, static_cast<uint8_t>(1u << i), 0, 1) == 0)
      stop = true;
  }
  if (stop) return true;
  // The boot area's logical blocks on its good blocks; none past the area.
  for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i)
    for (uint32_t log = 0; log < kBootBlocks; ++log) {
      const uint64_t p = SkipTranslate(i, log, 0);
      m_BootBlockMap[i][log] = m_served[i] && p < kBootBlocks ? static_cast<uint32_t>(p) : bbmcore::kNoBlock;
    }
  return BMPBufferGenerate();
}

bool BBMgr_ADI_HiFFS::BMPBufferGenerate() {
  bool stop = false;
  const uint32_t p = m_Pool_StartBlk;
  for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) {
    for (uint32_t k = 0; k < m_MapEntries; ++k) m_MapTable[i][k] = kBbmFree;
    if (!m_served[i]) continue;
    const bbmcore::BadSet bad = bbmcore::BadSet::OfDut(*this, i);
    bbmcore::ReservePool pool(bad, {p, m_dev_blocks - 1});
    bool ok = true;
    for (uint32_t k = 0; k < m_MapTableNumBlocks; ++k) ok &= pool.TakeBottom(&m_MapBlocks[i][k]);
    const auto out = bbmcore::ReplaceListed(bad.Entries(), bad.Count(), pool, {kBootBlocks, p, bbmcore::End::kTop, p});
    if (!ok || out.unserved != 0) {
      // At most max listed blocks in a pool of max + v always fit.
      stop |=
          bbmcore::FailServed(*this, m_served, i, 0, "Not enough good blocks in the reserve pool on DUT%u \n", i + 1);
      continue;
    }
    for (uint32_t k = 0; k < m_MapTableNumBlocks; ++k) m_MapTable[i][m_MapBlocks[i][k] - p] = kBbmMapBlock;
    for (const BadBlkTable& e : BadList(i)) {
      if (e.bad_blk >= p)
        m_MapTable[i][e.bad_blk - p] = kBbmBadPoolBlock;
      else if (e.bad_blk >= kBootBlocks)
        m_MapTable[i][e.repl_blk - p] = e.bad_blk;
    }
  }
  return stop;
}

void BBMgr_ADI_HiFFS::BlockNumTranslate(uint32_t log, uint32_t* phys) {
  const uint32_t p = m_Pool_StartBlk;
  for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) {
    phys[i] = log;
    if (!m_served[i]) {
      phys[i] = bbmcore::kNoBlock;
    } else if (log < kBootBlocks) {
      phys[i] = m_BootBlockMap[i][log];
    } else if (log >= p && log < p + m_MapTableNumBlocks) {
      phys[i] = m_MapBlocks[i][log - p];
    } else if (const BadBlkTable* e = bbmcore::BadSet::OfDut(*this, i).Find(log)) {
      phys[i] = e->repl_blk;
    }
  }
}

void BBMgr_ADI_HiFFS::PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t** ptr, ImagePageInfo& ipi) {
  const bool all = bbmcore::AllServed(m_served);
  if (blk < m_MapLogStartBlk) {
    BadBlockMgr::PageDataGet(blk, page, mode, ptr, ipi);
    if (all) return;
  } else {
    if (blk >= NumBlocksProgGet() || page >= m_pages_per_blk) ErrorF(TC_ADDR_RANGE, __LINE__, nullptr);
    for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) ptr[i] = m_BlankPage[0];
    mode = DATA_MODE_SHARED;
    if (page >= m_MapPages && all) return;
    const uint32_t index = blk - m_MapLogStartBlk;
    const uint32_t spare = m_page_size * m_dev_word_size;
    for (uint32_t i = 0; i < MAX_SOCKET_NUM && page < m_MapPages; ++i) {
      uint8_t* out = m_PageBuf[i];
      std::memset(out, 0xFF, m_page_sz_bytes);
      BbmMapPageWrite(out, page + index * m_MapPages, page, m_MapTable[i], m_MapEntries);
      ReservedAreaEcc::HiffsMakeECC(out, m_dev_word_size, out + spare + 8);
      out[spare + 14] = 0x00;  // zero bits in spare bytes 2..7
      if (m_dev_word_size == 2 && m_flashapi_p->HWFeatureGet(8) == 0) xsr::Swap16(out, m_page_sz_bytes);
      ptr[i] = out;
    }
  }
  mode = DATA_MODE_PER_SOCKET;
  bbmcore::NullUnserved(m_served, ptr);
}

BBM_REGISTER_CLASS(163, "BBMgr_HiFFS_ADI", BBMgr_ADI_HiFFS)
