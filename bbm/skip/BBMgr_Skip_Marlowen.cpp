#include "bbm/skip/BBMgr_Skip_Marlowen.h"

#include "bbm/core/ProtectedArea.h"

int BBMgr_Skip_Marlowen::Initialize() {
  const int r = BadBlockMgr::Initialize();
  if (m_spare_sz_words != 64) {
    Raise(TC_JOB_SETUP, __LINE__, "Only Large page devices supportted by this BBM now");
    return 1;
  }
  m_ProtStart = 0;
  m_ProtCount = 10;
  if (m_data_width_bits != 8 && m_data_width_bits != 16) {
    Raise(TC_JOB_SETUP, __LINE__, "device data width specified niether 16 nor 8!?");
    return 1;
  }
  return r;
}

int BBMgr_Skip_Marlowen::ReportBadBlock(uint16_t dutMask, uint32_t blk) {
  return bbmcore::ReportOutsideArea(*this, "BBMgr_Skip_Marlowen", dutMask, blk, m_ProtStart, m_ProtCount);
}

BBM_REGISTER_CLASS(88, "BBMgr_Skip_Marlowen", BBMgr_Skip_Marlowen)
