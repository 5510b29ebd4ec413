// Scheme 304: partitions with per-partition skipping and a Linux MTD bad-block table
// in page 0 of the two top blocks, a contiguous 2-bit map from byte 0 in the BCH-24/45 layout: pattern and version at
// spare bytes 11 .. 15 (page bytes 2,059 .. 2,063), no code. No table is read back and nothing is pre-programmed.
#pragma once
#include "bbm/controller/NfcBbtPartitionModel.h"

class BBMgr_GMPF_BCH24_45_ECC_BBT : public NfcBbtPartitionModel {
 public:
  static const NfcBbtPolicy& kPolicy;

  explicit BBMgr_GMPF_BCH24_45_ECC_BBT(const BB_SCHEME_PARAMS& p)
      : NfcBbtPartitionModel(p, BBM_SRC_FILE("BBMgr_GMPF_BCH24_45_ECC_BBT"), kPolicy) {}
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return New<BBMgr_GMPF_BCH24_45_ECC_BBT>(p); }
};
