// Scheme 94 "Skip with Required Good Blocks": plain skipping on large-page
// parts; a factory bad block inside the required-good area of the settings
// fails its socket.
#pragma once
#include "bbm/core/SkipScheme.h"

inline constexpr bbmcore::SkipPolicy kSkipRGB{BBM_SRC_FILE("BBMgr_Skip_RGB"), "BBMgr_Skip_RGB: dtor\n",
                                              bbmcore::kSkipAnyDut};

class BBMgr_Skip_RGB : public bbmcore::SkipScheme<kSkipRGB> {
 public:
  using SkipScheme::SkipScheme;
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return New<BBMgr_Skip_RGB>(p); }

  int Initialize() override;
  int ReportBadBlock(uint16_t dutMask, uint32_t blk) override;

  uint32_t m_ProtStart = 0;
  uint32_t m_ProtCount = 0;
};
