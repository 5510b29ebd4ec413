// Scheme 220: partitions with per-partition skipping and a Linux MTD bad-block table in
// the i.MX35 NFC's four 528-byte sectors of page 0 of the two top blocks, each sector
// with the controller's Reed-Solomon code at sector bytes 519 .. 527.
#pragma once
#include "bbm/controller/NfcBbtPartitionModel.h"

class BBMgr_GMPF_NFC_IMX35_BBT : public NfcBbtPartitionModel {
 public:
  static const NfcBbtPolicy& kPolicy;

  explicit BBMgr_GMPF_NFC_IMX35_BBT(const BB_SCHEME_PARAMS& p,
                                    const char* unitFile = BBM_SRC_FILE("BBMgr_GMPF_NFC_IMX35_BBT"),
                                    const NfcBbtPolicy& policy = kPolicy)
      : NfcBbtPartitionModel(p, unitFile, policy) {}
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return New<BBMgr_GMPF_NFC_IMX35_BBT>(p); }

  // The nine stored (complemented) code bytes of the 528-byte sector at page + offset,
  // over its bytes 0 .. 518.
  static void ComputeNFC_ECC_IMX35(const uint8_t* page, uint8_t* code, int offset);
};
