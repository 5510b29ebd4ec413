/*
 * Sends every page request through the derived class's ServePage and then takes the data away from
 * sockets the pool does not serve. InitializePool reads the settings and AllocateComposition sizes
 * the page buffers before pages can be composed. After each bad-block scan, BadBlocksReadNotify
 * has the derived class rebuild its images. m_pool is the shared state: translation, DataPage and
 * the served test all read it.
 */
#include "bbm/remap/XsrScheme.h"

namespace {
constexpr const char* kFile = BBM_SRC_FILE("XsrScheme");  // host errors raised here name this file
}  // namespace

using namespace xsr;

XsrScheme::XsrScheme(const BB_SCHEME_PARAMS& p, const char* unitFile, Version v)
    : BadBlockMgr(p, unitFile), m_data_width(p.data_width) {
  m_pool.version = v;
}

XsrScheme::~XsrScheme() {
  SocketPagesFree(m_compose);
  SocketPagesFree(m_blank);
}

int XsrScheme::InitializePool() {
  SFValueGetPrivate("Unlocked area: Start block", &m_pool.unlockedStart, __LINE__, kFile);
  SFValueGetPrivate(m_spec_func_RBA_size, &m_first_rba_size, __LINE__, kFile);
  m_blk_bad_max = BadMaxFromRbaSize(*this, m_first_rba_size, m_pool.version);
  return BadBlockMgr::Initialize();
}

void XsrScheme::AllocateComposition() {
  // The sizes are in device words: 1,024 main and 32 spare words of 2 bytes give 2,112 bytes.
  m_page_bytes = m_dev_word_size * (m_page_size + m_spare_sz_words);
  SocketPagesAlloc(m_compose, m_page_bytes, __LINE__, 0xFF, TC_JOB_SETUP, "Not enough memory for the page buffers",
                   kFile);
  SocketPagesAlloc(m_blank, m_page_bytes, __LINE__, 0xFF, TC_JOB_SETUP, "Not enough memory for the page buffers",
                   kFile);
}

void XsrScheme::BlockNumTranslate(uint32_t log, uint32_t* phys) {
  Translate(*this, m_pool, NumBlocksProgGet(), log, phys);
}

bool XsrScheme::BadBlocksReadNotify() {
  if (BadBlockMgr::BadBlocksReadNotify()) return true;
  return PCBBufferGenerate();
}

bool XsrScheme::CalculateReplacementBlks() {
  const bool stop = CalculateReplacements(*this, m_pool);
  if (m_pool.version == Version::kV22) DebugFirstBlocks(m_pool);
  return stop;
}

void XsrScheme::PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t** ptr, ImagePageInfo& ipi) {
  ServePage(blk, page, mode, ptr, ipi);
  bool all = true;
  for (bool s : m_pool.served) all &= s;
  if (all) return;
  // A shared page is taken from ptr[0], so it is copied to every socket before the mode changes
  // and the unserved pointers are cleared.
  if (mode == DATA_MODE_SHARED)
    for (uint32_t i = 1; i < MAX_SOCKET_NUM; ++i) ptr[i] = ptr[0];
  mode = DATA_MODE_PER_SOCKET;
  for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i)
    if (!m_pool.served[i]) ptr[i] = nullptr;
}

bool XsrScheme::DataPage(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t** ptr, ImagePageInfo& ipi,
                         uint32_t* k) {
  if (blk > NumBlocksProgGet() || page >= m_pages_per_blk) ErrorF(kFile, TC_ADDR_RANGE, __LINE__, nullptr);
  if (blk < m_pool.dataBlocks) {
    BadBlockMgr::PageDataGet(blk, page, mode, ptr, ipi);
    return true;
  }
  *k = blk - m_pool.dataBlocks;
  // With 1,000 data blocks, block 1,002 gives *k = 2, which must be below the control block count
  // of the pool's version.
  if (*k >= PoolControlBlocks(m_pool.version)) ErrorF(kFile, TC_ADDR_RANGE, __LINE__, nullptr);
  return false;
}
