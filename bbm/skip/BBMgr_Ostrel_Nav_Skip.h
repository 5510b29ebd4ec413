// Scheme 23 "Ostrel Navigation Skip": plain skipping on its own copy of the
// rule (start 0, error 40 beyond the device on any DUT).
#pragma once
#include "bbm/core/SkipScheme.h"

inline constexpr bbmcore::SkipPolicy kOstrelNavSkip{BBM_SRC_FILE("BBMgr_Ostrel_Nav_Skip"),
                                                    "BBMgr_Ostrel_Nav_Skip: dtor\n", bbmcore::kSkipAnyDut};

class BBMgr_Ostrel_Nav_Skip : public bbmcore::SkipScheme<kOstrelNavSkip> {
 public:
  using SkipScheme::SkipScheme;
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return New<BBMgr_Ostrel_Nav_Skip>(p); }
};
