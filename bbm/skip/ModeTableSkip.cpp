#include "bbm/skip/ModeTableSkip.h"

#include <algorithm>
#include <vector>

#include "bbm/core/FitCheck.h"
#include "bbm/core/ImageReach.h"
#include "bbm/core/SkipRule.h"
#include "platform/kernel.h"

namespace {
constexpr const char* kFile = BBM_SRC_FILE("ModeTableSkip");  // host errors raised here name this file
}  // namespace

ModeTableSkip::ModeTableSkip(const BB_SCHEME_PARAMS& p, const ModeTablePolicy& policy)
    : BBMgr_Skip(p, policy.file), m_policy(policy) {}

ModeTableSkip::~ModeTableSkip() {
  platform::kernel::DebugPrintf("%s", m_policy.dtor);
  SocketPagesFree(m_pTable);
}

uint32_t ModeTableSkip::Room() const {
  const uint64_t used = uint64_t{m_offset} + m_blk_bad_max;
  return used < m_dev_blocks ? static_cast<uint32_t>(m_dev_blocks - used) : 0;
}

uint32_t ModeTableSkip::NumBlocksReadGet() { return std::min(m_img_blocks, Room()); }

uint32_t ModeTableSkip::NumBlocksProgGet() {
  const uint32_t room = Room();
  if (Mode5() && m_img_blocks < room) return m_img_blocks;
  return std::min(m_img_blocks, room) + (HasTable() ? 1 : 0);
}

int ModeTableSkip::Initialize() {
  const int r = BBMgr_Skip::Initialize();
  if (m_pTable[0] == nullptr)
    SocketPagesAlloc(m_pTable, m_page_sz_bytes, __LINE__, 0xFF, TC_JOB_SETUP, "Not enough memory for the page buffers",
                     kFile);
  m_offset = 0;
  m_flashapi_p->SFValueGet("device blocks offset", &m_offset);
  if (Room() == 0) {
    ErrorF(kFile, TC_JOB_SETUP, __LINE__, "device blocks offset %u leaves no block for the image.", m_offset);
  }
  if (!HasTable()) return r;
  if (bbmformat::ModeBbtListAt(m_policy.kind) + 2ull * m_blk_bad_max > m_page_sz_bytes) {
    ErrorF(kFile, TC_JOB_SETUP, __LINE__, "The bad block table of %u blocks does not fit in one page.", m_blk_bad_max);
  }
  const uint32_t t = TableBlock();
  if (Mode5()) {
    m_flashapi_p->SectorSelectSet(SECTOR_MAP_PROG, t, 1);
    m_flashapi_p->SectorSelectSet(SECTOR_MAP_ERASE, t, 1);
    m_flashapi_p->SectorMapCommit();
  }
  bbmcore::ImageReachCheck(*this, t, t);
  if (!m_flashapi_p->SectorSelectedGet(SECTOR_MAP_PROG, t)) {
    ErrorF(kFile, TC_JOB_SETUP, __LINE__, "Block %u, which holds the bad block table, is not selected for programming.",
           t);
  }
  return r;
}

void ModeTableSkip::BlockNumTranslate(uint32_t log, uint32_t* phys, uint32_t start) {
  // Active sockets only: a socket the fit check failed is off, and its
  // blocks past the device end are not asked of it.
  if (HasTable() && log == TableBlock()) {
    bbmcore::SkipRuleTranslate(*this, bbmcore::kSkipActiveDuts, 0, phys, start);
    return;
  }
  bbmcore::SkipRuleTranslate(*this, bbmcore::kSkipActiveDuts, log + m_offset + 1, phys, start);
}

bool ModeTableSkip::BadBlocksReadNotify() {
  if (BBMgr_Skip::BadBlocksReadNotify()) return true;
  const uint32_t data = HasTable() ? TableBlock() : NumBlocksProgGet();
  // Good blocks 0 .. D are the table's or left out; data block a takes
  // good block a + D + 1.
  if (bbmcore::FailUnfitSockets(*this, data, m_offset + 1, "Not enough good blocks on Skt%d: %d needed, %d good",
                                bbmcore::FitCount::kThroughHighest)) {
    return true;
  }
  if (!HasTable()) return false;
  std::vector<uint32_t> list;
  for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) {
    list.clear();
    for (const BadBlkTable& e : BadList(i)) list.push_back(e.bad_blk);
    bbmformat::ModeBbtPageBuild(m_pTable[i], m_page_sz_bytes, m_policy.kind, list.data(),
                                static_cast<uint32_t>(list.size()));
  }
  return false;
}

void ModeTableSkip::PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t** ptr, ImagePageInfo& ipi) {
  if (blk >= NumBlocksProgGet() || page >= m_pages_per_blk) {
    ErrorF(kFile, TC_ADDR_RANGE, __LINE__, nullptr);
    return;
  }
  if (!HasTable() || blk != TableBlock() || m_pTable[0] == nullptr) {
    BadBlockMgr::PageDataGet(blk, page, mode, ptr, ipi);
    return;
  }
  mode = DATA_MODE_PER_SOCKET;
  for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) ptr[i] = m_pTable[i];
}
