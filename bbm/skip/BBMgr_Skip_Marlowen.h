// Scheme 88 "Skip_Marlowen": plain skipping on large-page parts; a factory
// bad block among blocks 0-9 fails its socket. The engine's first Program
// marks every factory bad block (spare bytes 5, 21, 37, 53 of every page).
#pragma once
#include "bbm/core/SkipScheme.h"

inline constexpr bbmcore::SkipPolicy kSkipMarlowen{BBM_SRC_FILE("BBMgr_Skip_Marlowen"), "BBMgr_Skip_Marlowen: dtor\n",
                                                   bbmcore::kSkipAnyDut};

class BBMgr_Skip_Marlowen : public bbmcore::SkipScheme<kSkipMarlowen> {
 public:
  using SkipScheme::SkipScheme;
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return New<BBMgr_Skip_Marlowen>(p); }

  int Initialize() override;
  int ReportBadBlock(uint16_t dutMask, uint32_t blk) override;

  uint32_t m_ProtStart = 0;
  uint32_t m_ProtCount = 0;
};
