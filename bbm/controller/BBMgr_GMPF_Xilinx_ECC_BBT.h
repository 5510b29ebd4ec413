// Scheme 289: partitions with per-partition skipping and a Linux MTD bad-block table
// in page 0 of the two top blocks, a contiguous 2-bit map from byte 0 in the Xilinx layout: pattern and version at
// spare bytes 8 .. 12 (page bytes 2,056 .. 2,060), the 3-byte Hamming code of each 512-byte chunk at 2,100 + 3j. No
// table is read back and nothing is pre-programmed.
#pragma once
#include "bbm/controller/NfcBbtPartitionModel.h"

class BBMgr_GMPF_Xilinx_ECC_BBT : public NfcBbtPartitionModel {
 public:
  static const NfcBbtPolicy& kPolicy;

  explicit BBMgr_GMPF_Xilinx_ECC_BBT(const BB_SCHEME_PARAMS& p)
      : NfcBbtPartitionModel(p, BBM_SRC_FILE("BBMgr_GMPF_Xilinx_ECC_BBT"), kPolicy) {}
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return New<BBMgr_GMPF_Xilinx_ECC_BBT>(p); }
};
