// Scheme 60 "Skip with Specail Bad Block Mark": plain skipping; a block is
// good on a socket when spare item 0, 5 or the configured item reads erased
// there.
#pragma once
#include "bbm/core/SkipScheme.h"

inline constexpr bbmcore::SkipPolicy kSkipBBMark{BBM_SRC_FILE("BBMgr_Skip_BBMark"), "BBMgr_Skip_BBMark: dtor\n",
                                                 bbmcore::kSkipAnyDut};

class BBMgr_Skip_BBMark : public bbmcore::SkipScheme<kSkipBBMark> {
 public:
  using SkipScheme::SkipScheme;
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return New<BBMgr_Skip_BBMark>(p); }
  ~BBMgr_Skip_BBMark() override;

  int Initialize() override;
  int HasSpecialBBmark() override { return 1; }
  SpecialBBmark* GetSpecialBBmark() override { return m_pSpecialBBmark; }

  SpecialBBmark* m_pSpecialBBmark = nullptr;  // 32 codes, host memory
};
