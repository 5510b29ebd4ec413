#include "bbm/skip/BBMgr_Monahans_InternalECC_V2.h"

void BBMgr_Monahans_InternalECC_V2::ReadSettings() {
  uint32_t v = 1;
  m_FrontBlocks = 1;
  if (m_flashapi_p->SFValueGet("OMAP ECC Block Cnt", &v)) m_FrontBlocks = static_cast<int32_t>(v);
}

void BBMgr_Monahans_InternalECC_V2::SpareStep(uint8_t* page) {
  if (m_FrontBlocks > 0) {
    PutHamming6(page);
  } else {
    PutErasedFields(page);
  }
}

BBM_REGISTER_CLASS(233, "BBMgr_Monahans_InternalECC_V2", BBMgr_Monahans_InternalECC_V2)
