// Scheme 176 "Skip bad blocks MLC4": plain skipping; block 0 pages 4-9 (and 126, 127
// on parts that have them) are left unprogrammed on every socket.
#pragma once
#include "bbm/skip/Block0Pages.h"

inline constexpr bbmcore::SkipPolicy kSkip_MLC4{BBM_SRC_FILE("BBMgr_Skip_MLC4"), "BBMgr_Skip_MLC4: dtor\n",
                                                bbmcore::kSkipAnyDut};
inline constexpr Block0Pages kSkip_MLC4Pages{8, {4, 5, 6, 7, 8, 9, 126, 127}};

class BBMgr_Skip_MLC4 : public SkipLeavingBlock0Pages<kSkip_MLC4, kSkip_MLC4Pages> {
 public:
  using SkipLeavingBlock0Pages::SkipLeavingBlock0Pages;
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return New<BBMgr_Skip_MLC4>(p); }
};
