// Scheme 173: partitions with per-partition skipping, the last one running to block
// N - 1, whose image page 0 is a placeholder table completed per socket with its Linux
// MTD map and the i.MX NFC Hamming codes (NfcHammingBbtModel's placeholder form).
#pragma once
#include "bbm/controller/NfcHammingBbtModel.h"

class BBMgr_GMPF_NFC_IMX_ECC_BBT : public NfcHammingBbtModel {
 public:
  static const NfcBbtPolicy& kPolicy;

  explicit BBMgr_GMPF_NFC_IMX_ECC_BBT(const BB_SCHEME_PARAMS& p)
      : NfcHammingBbtModel(p, BBM_SRC_FILE("BBMgr_GMPF_NFC_IMX_ECC_BBT"), kPolicy, Form::kImagePlaceholder) {}
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return New<BBMgr_GMPF_NFC_IMX_ECC_BBT>(p); }
};
