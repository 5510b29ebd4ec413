// Scheme 248 "Monahans with BCH ECC": the relocation table of scheme 108 with, under
// "Spare area", the boot ROM BCH code of the page's first 2,080 bytes reversed
// at spare 32-61.
#pragma once
#include "bbm/core/RelocationScheme.h"

inline constexpr bbmcore::RelocPolicy kBBMgr_Monahans_with_BCH_ECC{BBM_SRC_FILE("BBMgr_Monahans_with_BCH_ECC"),
                                                                   "BBMgr_Monahans", bbmcore::RelocPolicy::kMonPool};

class BBMgr_Monahans_with_BCH_ECC : public bbmcore::RelocationScheme {
 public:
  explicit BBMgr_Monahans_with_BCH_ECC(const BB_SCHEME_PARAMS& p) : RelocationScheme(p, kBBMgr_Monahans_with_BCH_ECC) {}
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return New<BBMgr_Monahans_with_BCH_ECC>(p); }

 protected:
  void SpareStep(uint8_t* page) override { PutBootRomBch(page); }
};
