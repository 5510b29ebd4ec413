// Scheme 291: partitions with per-partition skipping and a Linux MTD bad-block table
// in page 0 of the two top blocks, a contiguous 2-bit map from byte 0 in the MPC8313 small-page layout: pattern and
// version at bytes 523 .. 527, the 3-byte Hamming code of the 512-byte main area at 518. No table is read back and
// nothing is pre-programmed.
#pragma once
#include "bbm/controller/NfcBbtPartitionModel.h"

class BBMgr_GMPF_MPC8313_ECC_BBT : public NfcBbtPartitionModel {
 public:
  static const NfcBbtPolicy& kPolicy;

  explicit BBMgr_GMPF_MPC8313_ECC_BBT(const BB_SCHEME_PARAMS& p)
      : NfcBbtPartitionModel(p, BBM_SRC_FILE("BBMgr_GMPF_MPC8313_ECC_BBT"), kPolicy) {}
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return New<BBMgr_GMPF_MPC8313_ECC_BBT>(p); }
};
