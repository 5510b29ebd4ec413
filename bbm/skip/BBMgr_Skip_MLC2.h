// Scheme 138 "Skip bad blocks MLC2": plain skipping; block 0 pages 4-9 (and 126, 127
// on parts that have them) are left unprogrammed on every socket.
#pragma once
#include "bbm/skip/Block0Pages.h"

inline constexpr bbmcore::SkipPolicy kSkip_MLC2{BBM_SRC_FILE("BBMgr_Skip_MLC2"), "BBMgr_Skip_MLC2: dtor\n",
                                                bbmcore::kSkipAnyDut};
inline constexpr Block0Pages kSkip_MLC2Pages{8, {4, 5, 6, 7, 8, 9, 126, 127}};

class BBMgr_Skip_MLC2 : public SkipLeavingBlock0Pages<kSkip_MLC2, kSkip_MLC2Pages> {
 public:
  using SkipLeavingBlock0Pages::SkipLeavingBlock0Pages;
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return New<BBMgr_Skip_MLC2>(p); }
};
