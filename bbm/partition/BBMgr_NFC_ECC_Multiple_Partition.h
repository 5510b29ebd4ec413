// Scheme 129: scheme 116 with its own mark record, fixed at construction,
// and zero-filled bad blocks on the first program after new parts.
#pragma once
#include "bbm/partition/BBMgr_GenericMPF.h"

class BBMgr_NFC_ECC_Multiple_Parition : public BBMgr_GenericMPF {
 public:
  explicit BBMgr_NFC_ECC_Multiple_Parition(const BB_SCHEME_PARAMS& p,
                                           const char* unitFile = BBM_SRC_FILE("BBMgr_NFC_ECC_Multiple_Partition"));
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return New<BBMgr_NFC_ECC_Multiple_Parition>(p); }

  int FillBadBlocksWithZeros() override;
  int HasSpecialBBmark() override;
  SpecialBBmark* GetSpecialBBmark() override;
  ~BBMgr_NFC_ECC_Multiple_Parition() override;

  SpecialBBmark* m_pNfcBBmark;  // 64 codes, runtime heap
};
