// Scheme 107 "Skip Bad Blocks within PrivateArea": plain skipping of only the
// first "Blocks of Private Area" logical blocks; large-page parts only.
#pragma once
#include "bbm/core/SkipScheme.h"

inline constexpr bbmcore::SkipPolicy kSkipPrivateArea{BBM_SRC_FILE("BBMgr_Skip_PrivateArea"), "BBMgr_Skip_PRA: dtor\n",
                                                      bbmcore::kSkipAnyDut};

class BBMgr_Skip_PRA : public bbmcore::SkipScheme<kSkipPrivateArea> {
 public:
  using SkipScheme::SkipScheme;
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return New<BBMgr_Skip_PRA>(p); }

  int Initialize() override;
  uint32_t NumBlocksProgGet() override;

  uint32_t m_PrivateAreaBlocks = 0;
};
