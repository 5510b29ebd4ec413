// Scheme 201 "Monahans with AtmelECC": the relocation table of scheme 108 with, under
// "Spare area", two complemented 3-byte Hamming codes (Compute256) per
// 512-byte sector at spare 40 + 6k; "ECC Byte Swap Enable" keeps them in order
// on a 16-bit part.
#pragma once
#include "bbm/core/RelocationScheme.h"

inline constexpr bbmcore::RelocPolicy kBBMgr_Monahans_AtmelECC{
    BBM_SRC_FILE("BBMgr_Monahans_AtmelECC"), "BBMgr_Monahans_AtmelECC", bbmcore::RelocPolicy::kMonPool};

class BBMgr_Monahans_AtmelECC : public bbmcore::RelocationScheme {
 public:
  explicit BBMgr_Monahans_AtmelECC(const BB_SCHEME_PARAMS& p) : RelocationScheme(p, kBBMgr_Monahans_AtmelECC) {}
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return New<BBMgr_Monahans_AtmelECC>(p); }

  uint8_t m_EccByteSwap = 0;

 protected:
  void ReadSettings() override;
  void SpareStep(uint8_t* page) override;
};
