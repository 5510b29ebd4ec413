#include "bbm/skip/BBMgr_Monahans_FX41_MIX.h"

#include <algorithm>

#include "platform/kernel.h"

namespace {
constexpr bbmcore::CompositePolicy kMix{108, "Monahans not contructed", true};
const char* const kFile = BBM_SRC_FILE("BBMgr_Monahans_FX41_MIX");
}  // namespace

BBMgr_Monahans_FX41_MIX::BBMgr_Monahans_FX41_MIX(const BB_SCHEME_PARAMS& p) : BadBlockMgr(p, kFile), m_router(kMix) {}

BadBlockMgr* BBMgr_Monahans_FX41_MIX::Construct(BB_SCHEME_PARAMS* p, int id) {
  return bbmcore::CompositeRouter::BuildById(p, id);
}

BBMgr_Monahans_FX41_MIX::~BBMgr_Monahans_FX41_MIX() {
  platform::kernel::DebugPrintf("BBMgr_Monahans_FX41_MIX: dtor\n");
  m_router.Release();
}

int BBMgr_Monahans_FX41_MIX::Initialize() {
  bbmcore::CompositeRouter::Begin(*this, "BBMgr_Monahans_FX41_MIX");
  m_MonBlocks = 6;
  m_flashapi_p->SFValueGet("MONFX41_MIX: Monahans blocks", &m_MonBlocks);
  m_Reserved = m_MonBlocks - 1;
  m_flashapi_p->SFValueGet("MON: Number of Reserved blocks", &m_Reserved);
  EventLogF(
      "Monahans Managed Area takes #%d blocks(in the front of the chip) and reserved #%d blocks for BB(at the end of "
      "the chip)\n",
      static_cast<int>(m_MonBlocks), static_cast<int>(m_Reserved));
  // The FlashFX share of the device and of the image must hold its two
  // header blocks (a smaller share would wrap its block counts), and the
  // image's share its reserve of 24 in 1,024 device blocks: refused here, in
  // this scheme's terms, before any sub-scheme exists.
  const uint64_t front = uint64_t{m_MonBlocks} + m_Reserved;
  bool fits = front + 2 <= m_dev_blocks && front + 2 <= m_img_blocks;
  if (fits) {
    const uint64_t reserve = (m_dev_blocks - front) * 24 / 1024;
    fits = reserve >= 2 && m_img_blocks - front >= reserve;
  }
  if (!fits) {
    ErrorF(TC_JOB_SETUP, __LINE__,
           "Monahans blocks #%u and reserved blocks #%u leave no FX41 area in %u image blocks of %u device blocks",
           static_cast<unsigned>(m_MonBlocks), static_cast<unsigned>(m_Reserved), static_cast<unsigned>(m_img_blocks),
           static_cast<unsigned>(m_dev_blocks));
  }
  const BB_SCHEME_PARAMS mon = bbmcore::CompositeRouter::Record(*this);
  BB_SCHEME_PARAMS fx = mon;
  fx.dev_blocks = m_dev_blocks - m_Reserved - m_MonBlocks;
  fx.img_blocks = m_img_blocks - m_Reserved - m_MonBlocks;
  m_router.SetUp(*this, mon, fx, m_MonBlocks, m_dev_blocks - m_Reserved);
  return 0;
}

uint32_t BBMgr_Monahans_FX41_MIX::NumBlocksProgGet() {
  if (m_router.Fx() == nullptr) return 0;
  return std::min({m_img_blocks, m_dev_blocks, m_router.FxBlocks() + m_MonBlocks});
}

void BBMgr_Monahans_FX41_MIX::BlockNumTranslate(uint32_t log, uint32_t* phys) {
  for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) phys[i] = log;
  if (log < m_MonBlocks) {
    m_router.Front()->BlockNumTranslate(log, phys);
    return;
  }
  if (log >= m_dev_blocks - m_Reserved) {
    ErrorF(TC_JOB_SETUP, __LINE__, "BlockNumTranslate() blk over range!");
    return;
  }
  m_router.FxTranslate(log - m_MonBlocks, phys);
  if (log >= m_router.HeaderFirst()) {
    platform::kernel::DebugPrintf("BlockNumTranslate blk = %d translated_block_nums[0] = %d\n", static_cast<int>(log),
                                  static_cast<int>(phys[0]));
  }
}

void BBMgr_Monahans_FX41_MIX::PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t** ptr,
                                          ImagePageInfo& ipi) {
  if (blk >= NumBlocksProgGet() || page >= m_pages_per_blk) {
    ErrorF(TC_ADDR_RANGE, __LINE__, nullptr);
    return;
  }
  mode = DATA_MODE_SHARED;
  for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) ptr[i] = nullptr;
  if (blk < m_router.HeaderFirst() || page != 0) {
    // The image's pages (and block 0's relocation table); a socket whose
    // block has no place gets nothing.
    m_router.Front()->PageDataGet(blk, page, mode, ptr, ipi);
    bbmcore::CompositeRouter::LeaveOutNoBlock(*this, blk, mode, ptr);
    return;
  }
  if (blk >= m_dev_blocks - m_Reserved) {
    ErrorF(TC_JOB_SETUP, __LINE__, "PageDataGet() block_num over range!");
    return;
  }
  m_router.HeaderPage(*this, blk, mode, ptr, ipi);
}

BBM_REGISTER_CLASS(236, "BBMgr_Monahans_FX41_MIX", BBMgr_Monahans_FX41_MIX)
