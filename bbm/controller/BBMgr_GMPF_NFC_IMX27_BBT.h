// Scheme 270: partitions with per-partition skipping below four reserved top blocks,
// whose two highest good ones per socket take a main and a mirror Linux MTD table with
// the i.MX NFC Hamming codes (NfcHammingBbtModel's reserved form).
#pragma once
#include "bbm/controller/NfcHammingBbtModel.h"

class BBMgr_GMPF_NFC_IMX27_BBT : public NfcHammingBbtModel {
 public:
  static const NfcBbtPolicy& kPolicy;

  explicit BBMgr_GMPF_NFC_IMX27_BBT(const BB_SCHEME_PARAMS& p)
      : NfcHammingBbtModel(p, BBM_SRC_FILE("BBMgr_GMPF_NFC_IMX27_BBT"), kPolicy, Form::kReservedPair) {}
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return New<BBMgr_GMPF_NFC_IMX27_BBT>(p); }
};
