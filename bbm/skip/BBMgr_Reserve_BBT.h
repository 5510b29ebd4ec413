// Scheme 286 "BBM_Reserve_BBT": the relocation table of scheme 108 with its
// HammingEcc6Byte under "Spare area"; a socket whose block 4015 is bad is
// failed (its table is still built).
#pragma once
#include "bbm/core/RelocationScheme.h"

inline constexpr bbmcore::RelocPolicy kBBMgr_Reserve_BBT{BBM_SRC_FILE("BBMgr_Reserve_BBT"), "BBMgr_Monahans_AtmelECC",
                                                         bbmcore::RelocPolicy::kMonPool};

class BBMgr_Reserve_BBT : public bbmcore::RelocationScheme {
 public:
  explicit BBMgr_Reserve_BBT(const BB_SCHEME_PARAMS& p) : RelocationScheme(p, kBBMgr_Reserve_BBT) {}
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return New<BBMgr_Reserve_BBT>(p); }

  static constexpr uint32_t kRequiredGood = 4015;

 protected:
  bool CheckSockets() override;
  void SpareStep(uint8_t* page) override { PutHamming6(page); }
};
