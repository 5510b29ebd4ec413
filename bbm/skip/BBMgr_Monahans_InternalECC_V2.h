// Scheme 233 "Monahans with InternalECC V2": the relocation table of scheme 108; the
// first "OMAP ECC Block Cnt" blocks (default 1) are written without on-chip
// ECC and the table page gets HammingEcc6Byte, a count of 0 or less leaves
// the chip ECC on everywhere and the fields of scheme 230.
#pragma once
#include "bbm/core/RelocationScheme.h"

inline constexpr bbmcore::RelocPolicy kBBMgr_Monahans_InternalECC_V2{
    BBM_SRC_FILE("BBMgr_Monahans_InternalECC_V2"), "BBMgr_Monahans_InternalECC_V2", bbmcore::RelocPolicy::kMonPool};

class BBMgr_Monahans_InternalECC_V2 : public bbmcore::RelocationScheme {
 public:
  explicit BBMgr_Monahans_InternalECC_V2(const BB_SCHEME_PARAMS& p)
      : RelocationScheme(p, kBBMgr_Monahans_InternalECC_V2) {}
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return New<BBMgr_Monahans_InternalECC_V2>(p); }

  // Below the front-block count (signed) the chip ECC is off (0), else on (15).
  int QueryExpOnChipECCState(int blk) override { return blk < m_FrontBlocks ? 0 : 15; }

  int32_t m_FrontBlocks = 1;

 protected:
  void ReadSettings() override;
  void SpareStep(uint8_t* page) override;
};
