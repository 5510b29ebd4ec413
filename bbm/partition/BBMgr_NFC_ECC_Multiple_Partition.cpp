// Scheme 129 "NFC MPF". It computes no ECC, whatever its name says.
#include "bbm/partition/BBMgr_NFC_ECC_Multiple_Partition.h"

#include <new>

namespace {
constexpr uint32_t kEntries = 64;
}  // namespace

BBMgr_NFC_ECC_Multiple_Parition::BBMgr_NFC_ECC_Multiple_Parition(const BB_SCHEME_PARAMS& p, const char* unitFile)
    : BBMgr_GenericMPF(p, unitFile), m_pNfcBBmark(new (std::nothrow) SpecialBBmark[kEntries]) {
  if (m_pNfcBBmark == nullptr) {
    ErrorF(TC_NO_MEMORY, __LINE__, "No enough memory m_pNfcBBmark");
    return;
  }
  // x8: spare bytes 0 and 53 are the marks; x16: spare words 0 and 5.
  for (uint32_t i = 0; i < kEntries; ++i) m_pNfcBBmark[i] = BBMARK_CODE_SKIP;
  uint32_t second = 0;
  SpecialBBmark code = BBMARK_CODE_SKIP;
  if (m_dev_word_size == 1) {
    code = BBMARK_CODE_LOW_GOOD;
    second = 53;
  } else if (m_dev_word_size == 2) {
    code = BBMARK_CODE_WORD_GOOD;
    second = 5;
  } else {
    delete[] m_pNfcBBmark;  // the destructor does not run for a constructor that raises
    m_pNfcBBmark = nullptr;
    ErrorF(TC_JOB_SETUP, __LINE__, "device data width specified niether 16 nor 8!?");
    return;
  }
  m_pNfcBBmark[0] = code;
  m_pNfcBBmark[second] = code;
  m_pNfcBBmark[second + 1] = BBMARK_CODE_END;
}

int BBMgr_NFC_ECC_Multiple_Parition::FillBadBlocksWithZeros() { return 1; }
int BBMgr_NFC_ECC_Multiple_Parition::HasSpecialBBmark() { return 1; }
BadBlockMgr::SpecialBBmark* BBMgr_NFC_ECC_Multiple_Parition::GetSpecialBBmark() { return m_pNfcBBmark; }

BBMgr_NFC_ECC_Multiple_Parition::~BBMgr_NFC_ECC_Multiple_Parition() {
  delete[] m_pNfcBBmark;
  m_pNfcBBmark = nullptr;
}

BBM_REGISTER_CLASS(129, "BBMgr_NFC_ECC_Multiple_Partition", BBMgr_NFC_ECC_Multiple_Parition)
