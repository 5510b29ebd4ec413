#include "bbm/skip/BBMgr_Monahans_AtmelECC.h"

#include "bbm/codec/Compute256.h"

void BBMgr_Monahans_AtmelECC::ReadSettings() {
  m_EccByteSwap = 0;
  uint32_t v = 0;
  if (m_flashapi_p->SFValueGet("ECC Byte Swap Enable", &v) && v != 0) m_EccByteSwap = 1;
}

void BBMgr_Monahans_AtmelECC::SpareStep(uint8_t* page) {
  const uint32_t main = m_mainarea_sz_bytes;
  const bool swap = m_dev_word_size == 2 && !m_EccByteSwap;
  for (uint32_t k = 0; k < main / 512; ++k) {
    uint8_t ecc[6];
    codec::ECC_Monahans_2_3BByte(page + 512 * k, ecc);
    for (uint32_t m = 0; m < 6; ++m) page[main + 40 + 6 * k + m] = ecc[swap ? m ^ 1 : m];
  }
}

BBM_REGISTER_CLASS(201, "BBMgr_Monahans_AtmelECC", BBMgr_Monahans_AtmelECC)
