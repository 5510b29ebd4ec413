// Scheme 192 "Skip With Monahans ECC": plain skipping on its own copy of the
// rule; no ECC is computed.
#pragma once
#include "bbm/core/SkipScheme.h"

inline constexpr bbmcore::SkipPolicy kSkipMonahansEcc{BBM_SRC_FILE("BBMgr_Skip_Monahans_ECC"),
                                                      "BBMgr_Skip_Monahans_ECC: dtor\n", bbmcore::kSkipAnyDut};

class BBMgr_Skip_Monahans_ECC : public bbmcore::SkipScheme<kSkipMonahansEcc> {
 public:
  using SkipScheme::SkipScheme;
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return New<BBMgr_Skip_Monahans_ECC>(p); }
};
