// Scheme 178 on the MediaTek ZPH core (bbm/ffs/MtkZph.h).
#pragma once
#include "bbm/ffs/MtkZph.h"

class BBMgr_MTK_ZPH : public MtkZph {
 public:
  static constexpr MtkZphPolicy kPolicy{false};
  explicit BBMgr_MTK_ZPH(const BB_SCHEME_PARAMS& p) : MtkZph(p, BBM_SRC_FILE("BBMgr_MTK_ZPH"), kPolicy) {}
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return New<BBMgr_MTK_ZPH>(p); }
};
