// Scheme 252: the i.MX25 member of the NFC-table family. The table is always written;
// the last partition's four top blocks are placed from the device end downwards, the
// map covers sectors 0 and 1 of page 0 (at most 4,096 blocks), pages 1 .. of the table
// blocks stay erased, and the diagnostics go to the debug output.
#pragma once
#include "bbm/controller/NfcBbtPartitionModel.h"

class BBMgr_GMPF_NFC_IMX25_BBT : public NfcBbtPartitionModel {
 public:
  static const NfcBbtPolicy& kPolicy;

  explicit BBMgr_GMPF_NFC_IMX25_BBT(const BB_SCHEME_PARAMS& p,
                                    const char* unitFile = BBM_SRC_FILE("BBMgr_GMPF_NFC_IMX25_BBT"))
      : NfcBbtPartitionModel(p, unitFile, kPolicy) {}
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return New<BBMgr_GMPF_NFC_IMX25_BBT>(p); }

  bool IspartUsed(uint32_t n) const { return IsPartitionUsed(n); }
  // The nine stored (complemented) code bytes of the 528-byte sector at page + offset,
  // over its bytes 0 .. 518; written to the debug output after "ECC : ".
  static void ComputeNFC_ECC_IMX25(const uint8_t* page, uint8_t* code, int offset);
};
