// Scheme 150 "Pendrake Navigation large blocks": plain skipping; a block is
// good on a socket when its spare byte 5 reads erased there.
#pragma once
#include "bbm/core/SkipScheme.h"

inline constexpr bbmcore::SkipPolicy kPendrakeNavSkip{BBM_SRC_FILE("BBMgr_Pendrake_Nav_Skip"),
                                                      "BBMgr_Pendrake_Nav_Skip: dtor\n", bbmcore::kSkipAnyDut};

class BBMgr_Pendrake_Nav_Skip : public bbmcore::SkipScheme<kPendrakeNavSkip> {
 public:
  using SkipScheme::SkipScheme;
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return New<BBMgr_Pendrake_Nav_Skip>(p); }
  ~BBMgr_Pendrake_Nav_Skip() override;

  int Initialize() override;
  int HasSpecialBBmark() override { return 1; }
  SpecialBBmark* GetSpecialBBmark() override { return m_pSpecialBBmark; }

  SpecialBBmark* m_pSpecialBBmark = nullptr;  // 64 codes, host memory
};
