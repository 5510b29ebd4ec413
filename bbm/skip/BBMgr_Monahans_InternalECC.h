// Scheme 230 "Monahans with InternalECC": the relocation table of scheme 108 for parts
// with on-chip ECC (state 15 everywhere); under "Spare area" the fields at
// spare 8 + 16k .. 15 + 16k stay 0xFF for the chip to fill.
#pragma once
#include "bbm/core/RelocationScheme.h"

inline constexpr bbmcore::RelocPolicy kBBMgr_Monahans_InternalECC{
    BBM_SRC_FILE("BBMgr_Monahans_InternalECC"), "BBMgr_Monahans_InternalECC", bbmcore::RelocPolicy::kMonPool};

class BBMgr_Monahans_InternalECC : public bbmcore::RelocationScheme {
 public:
  explicit BBMgr_Monahans_InternalECC(const BB_SCHEME_PARAMS& p) : RelocationScheme(p, kBBMgr_Monahans_InternalECC) {}
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return New<BBMgr_Monahans_InternalECC>(p); }

  int QueryExpOnChipECCState(int) override { return 15; }

 protected:
  void SpareStep(uint8_t* page) override { PutErasedFields(page); }
};
