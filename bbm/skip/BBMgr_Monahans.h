// Scheme 108 "Monahans BBM": each image block at its own number, bad blocks relocated
// into the reserved pool at the top, the PXA3xx relocation table in the last
// page of block 0 and, with "Spare area", its HammingEcc6Byte at spare 40-63.
#pragma once
#include "bbm/core/RelocationScheme.h"

inline constexpr bbmcore::RelocPolicy kBBMgr_Monahans{BBM_SRC_FILE("BBMgr_Monahans"), "BBMgr_Monahans",
                                                      bbmcore::RelocPolicy::kMonPool};

class BBMgr_Monahans : public bbmcore::RelocationScheme {
 public:
  explicit BBMgr_Monahans(const BB_SCHEME_PARAMS& p) : RelocationScheme(p, kBBMgr_Monahans) {}
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return New<BBMgr_Monahans>(p); }

 protected:
  void SpareStep(uint8_t* page) override { PutHamming6(page); }
};
