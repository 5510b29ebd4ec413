// Scheme 146 "EMP File System for SDKR2A": plain skipping; blocks 0 (MBBS)
// and 1 (IFBS) must be good; a block is good on a socket when spare item 0, 1
// or 5 reads erased there.
#pragma once
#include "bbm/core/SkipScheme.h"

inline constexpr bbmcore::SkipPolicy kEmpSdkr2a{BBM_SRC_FILE("BBMgr_EMP_SDKR2A"), "BBMgr_EMP_SDKR2A: dtor\n",
                                                bbmcore::kSkipAnyDut};

class BBMgr_EMP_SDKR2A : public bbmcore::SkipScheme<kEmpSdkr2a> {
 public:
  using SkipScheme::SkipScheme;
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return New<BBMgr_EMP_SDKR2A>(p); }
  ~BBMgr_EMP_SDKR2A() override;

  int Initialize() override;
  bool BadBlocksReadNotify() override;
  int HasSpecialBBmark() override { return 1; }
  SpecialBBmark* GetSpecialBBmark() override { return m_pSpecialBBmark; }

  SpecialBBmark* m_pSpecialBBmark = nullptr;  // 7 codes in 18 bytes, host memory
};
