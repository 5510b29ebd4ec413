#include "bbm/partition/BBMgr_QualcommMPF_21_FlashFX_Pro_4.h"

#include <algorithm>
#include <cstdio>

#include "platform/kernel.h"

namespace {
constexpr bbmcore::CompositePolicy kFx4{115, "QualcommMPF V2.1 not contructed", false};
const char* const kFile = BBM_SRC_FILE("BBMgr_QualcommMPF_21_FlashFX_Pro_4");
}  // namespace

BBMgr_QualcommMPF_21_FX4::BBMgr_QualcommMPF_21_FX4(const BB_SCHEME_PARAMS& p) : BadBlockMgr(p, kFile), m_router(kFx4) {}

BadBlockMgr* BBMgr_QualcommMPF_21_FX4::Construct(BB_SCHEME_PARAMS* p, int id) {
  return bbmcore::CompositeRouter::BuildById(p, id);
}

BBMgr_QualcommMPF_21_FX4::~BBMgr_QualcommMPF_21_FX4() {
  platform::kernel::DebugPrintf("BBMgr_QualcommMPF_21_FX4: dtor\n");
  m_router.Release();
}

int BBMgr_QualcommMPF_21_FX4::Initialize() {
  bbmcore::CompositeRouter::Begin(*this, "BBMgr_QualcommMPF_21_FX4");
  uint32_t partitions = 0;
  SFValueGetPrivate("QMP Max Partitions", &partitions, __LINE__, kFile);
  // The last partition's key is named by the count.
  if (partitions == 0) ErrorF(TC_JOB_SETUP, __LINE__, "Image Error: Number of Partitions set to 0.");
  char key[48];
  std::snprintf(key, sizeof(key), "QMP Partition %u Start", static_cast<unsigned>(partitions - 1));
  SFValueGetPrivate(key, &m_FXstartBlock, __LINE__, kFile);
  SFValueGetPrivate("QMP Data Offset", &m_data_offset, __LINE__, kFile);
  m_dwDataOffsetBlks = m_data_offset / (m_pages_per_blk * (m_page_size + m_spare_sz_words));
  EventLogF("m_FXstartBlock= #%d \n", static_cast<int>(m_FXstartBlock));
  platform::kernel::DebugPrintf("m_dev_blocks= %d\n", static_cast<int>(m_dev_blocks));
  // The FlashFX area is the last partition: it must be in use and start
  // inside the device and the image, or the area's block counts would wrap.
  if (m_FXstartBlock >= m_dev_blocks || m_FXstartBlock >= m_img_blocks) {
    ErrorF(TC_JOB_SETUP, __LINE__,
           "Partition table not supported: the FlashFX partition %u starts at block %u, outside the %u image blocks "
           "of %u device blocks.",
           static_cast<unsigned>(partitions - 1), static_cast<unsigned>(m_FXstartBlock),
           static_cast<unsigned>(m_img_blocks), static_cast<unsigned>(m_dev_blocks));
  }
  const BB_SCHEME_PARAMS qmp = bbmcore::CompositeRouter::Record(*this);
  BB_SCHEME_PARAMS fx = qmp;
  fx.dev_blocks = m_dev_blocks - m_FXstartBlock;
  fx.img_blocks = m_img_blocks - m_FXstartBlock;
  m_router.SetUp(*this, qmp, fx, m_FXstartBlock, m_dev_blocks);
  return 0;
}

uint32_t BBMgr_QualcommMPF_21_FX4::NumBlocksProgGet() {
  if (m_router.Fx() == nullptr) return 0;
  return std::min({m_router.FxBlocks() + m_FXstartBlock, m_dev_blocks, m_img_blocks});
}

void BBMgr_QualcommMPF_21_FX4::BlockNumTranslate(uint32_t log, uint32_t* phys) {
  for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) phys[i] = log;
  if (uint64_t{log} < uint64_t{m_FXstartBlock} + m_dwDataOffsetBlks) {
    m_router.Front()->BlockNumTranslate(log, phys);
    return;
  }
  if (log >= m_dev_blocks) {
    ErrorF(TC_JOB_SETUP, __LINE__, "BlockNumTranslate() blk over range!");
    return;
  }
  // The volume's data starts m_dwDataOffsetBlks image blocks into the area;
  // the header blocks keep their numbers.
  const bool header = log >= m_router.HeaderFirst();
  m_router.FxTranslate(log - m_FXstartBlock - (header ? 0 : m_dwDataOffsetBlks), phys);
  if (header) {
    platform::kernel::DebugPrintf("BlockNumTranslate blk = %d translated_block_nums[0] = %d\n", static_cast<int>(log),
                                  static_cast<int>(phys[0]));
  }
}

void BBMgr_QualcommMPF_21_FX4::PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t** ptr,
                                           ImagePageInfo& ipi) {
  if (blk >= NumBlocksProgGet() || page >= m_pages_per_blk) {
    ErrorF(TC_ADDR_RANGE, __LINE__, nullptr);
    return;
  }
  mode = DATA_MODE_SHARED;
  BadBlockMgr::PageDataGet(blk, page, mode, ptr, ipi);
  if (page == 0 && blk >= m_router.HeaderFirst()) {
    m_router.HeaderPage(*this, blk, mode, ptr, ipi);
    return;
  }
  // The version 2.1 scheme's pages below the volume; the volume's are the
  // image's, left out where the FlashFX map has no block (the version 2.1
  // maps know nothing of the volume).
  if (uint64_t{blk} < uint64_t{m_FXstartBlock} + m_dwDataOffsetBlks)
    m_router.Front()->PageDataGet(blk, page, mode, ptr, ipi);
  bbmcore::CompositeRouter::LeaveOutNoBlock(*this, blk, mode, ptr);
}

bool BBMgr_QualcommMPF_21_FX4::BadBlocksReadNotify() {
  const bool stop = m_router.ReadNotify(*this);
  if (stop) return true;
  for (const uint32_t blk : {1792u, 2048u}) {
    if (blk >= NumBlocksProgGet()) continue;
    uint32_t phys[MAX_SOCKET_NUM] = {};
    BlockNumTranslate(blk, phys);
    platform::kernel::DebugPrintf("blk %d, translated_block_nums[3] %d\n", static_cast<int>(blk),
                                  static_cast<int>(phys[3]));
  }
  return false;
}

BBM_REGISTER_CLASS(279, "BBMgr_QualcommMPF_21_FlashFX_Pro_4", BBMgr_QualcommMPF_21_FX4)
