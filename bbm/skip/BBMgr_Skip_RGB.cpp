#include "bbm/skip/BBMgr_Skip_RGB.h"

#include "bbm/core/ProtectedArea.h"

int BBMgr_Skip_RGB::Initialize() {
  const int r = BadBlockMgr::Initialize();
  if (m_spare_sz_words != 64) {
    Raise(TC_JOB_SETUP, __LINE__, "Only Large page devices supportted by this BBM now");
    return 1;
  }
  if (!m_flashapi_p->SFValueGet("Required good block area: Start block", &m_ProtStart)) {
    Raise(TC_JOB_SETUP, __LINE__, "Missed Special Feature 'Required good block area: Start block'");
    return 1;
  }
  if (!m_flashapi_p->SFValueGet("Required good block area: Number of blocks", &m_ProtCount)) {
    Raise(TC_JOB_SETUP, __LINE__, "Missed Special Feature 'Required good block area: Number of blocks'");
    return 1;
  }
  platform::kernel::DebugPrintf("RequiredGood Block start=#%d, Number of Required good block=#%d\n",
                                static_cast<int>(m_ProtStart), static_cast<int>(m_ProtCount));
  if (m_data_width_bits != 8 && m_data_width_bits != 16) {
    Raise(TC_JOB_SETUP, __LINE__, "device data width specified niether 16 nor 8!?");
    return 1;
  }
  return r;
}

int BBMgr_Skip_RGB::ReportBadBlock(uint16_t dutMask, uint32_t blk) {
  return bbmcore::ReportOutsideArea(*this, "BBMgr_Skip_RGB", dutMask, blk, m_ProtStart, m_ProtCount);
}

BBM_REGISTER_CLASS(94, "BBMgr_Skip_RGB", BBMgr_Skip_RGB)
