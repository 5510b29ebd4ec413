#include "bbm/skip/BBMgr_Skip_PrivateArea.h"

#include <algorithm>

int BBMgr_Skip_PRA::Initialize() {
  const int r = BadBlockMgr::Initialize();
  if (m_spare_sz_words != 64) {
    ErrorF(TC_JOB_SETUP, __LINE__, "Only Large page devices supportted by this BBM now");
    return 1;
  }
  if (!m_flashapi_p->SFValueGet("Blocks of Private Area", &m_PrivateAreaBlocks)) {
    ErrorF(TC_JOB_SETUP, __LINE__, "Missed Special Feature 'Blocks of Private Area'");
    return 1;
  }
  if (uint64_t{m_dev_blocks} < uint64_t{m_blk_bad_max} + m_PrivateAreaBlocks) {
    ErrorF(TC_JOB_SETUP, __LINE__, "the value of 'Blocks of Private Area' is over range!");
    return 1;
  }
  return r;
}

uint32_t BBMgr_Skip_PRA::NumBlocksProgGet() { return std::min(m_img_blocks, m_PrivateAreaBlocks); }

BBM_REGISTER_CLASS(107, "BBMgr_Skip_PrivateArea", BBMgr_Skip_PRA)
