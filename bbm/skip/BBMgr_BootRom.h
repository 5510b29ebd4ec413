// Scheme 225 "Boot Rom": the relocation table of scheme 108 with the pool in the
// reserved block area ("RBA area: ..."), replacements counted down from its
// end or, with "Reserved block direction" other than 1, up from its start,
// and always the boot ROM BCH code of the page's first 2,080 bytes reversed at
// spare 32-61.
#pragma once
#include "bbm/core/RelocationScheme.h"

inline constexpr bbmcore::RelocPolicy kBBMgr_BootRom{BBM_SRC_FILE("BBMgr_BootRom"), "BBMgr_BootRom",
                                                     bbmcore::RelocPolicy::kRbaArea};

class BBMgr_BootRom : public bbmcore::RelocationScheme {
 public:
  explicit BBMgr_BootRom(const BB_SCHEME_PARAMS& p) : RelocationScheme(p, kBBMgr_BootRom) {}
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return New<BBMgr_BootRom>(p); }

 protected:
  void SpareStep(uint8_t* page) override { PutBootRomBch(page); }
};
