// Scheme 98 "Skip Bad Blocks for MLC": plain skipping; block 0 pages 2-5 (and 126, 127
// on parts that have them) are left unprogrammed on every socket.
#pragma once
#include "bbm/skip/Block0Pages.h"

inline constexpr bbmcore::SkipPolicy kSkip_MLC{BBM_SRC_FILE("BBMgr_Skip_MLC"), "BBMgr_Skip_MLC: dtor\n",
                                               bbmcore::kSkipAnyDut};
inline constexpr Block0Pages kSkip_MLCPages{6, {2, 3, 4, 5, 126, 127}};

class BBMgr_Skip_MLC : public SkipLeavingBlock0Pages<kSkip_MLC, kSkip_MLCPages> {
 public:
  using SkipLeavingBlock0Pages::SkipLeavingBlock0Pages;
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return New<BBMgr_Skip_MLC>(p); }
};
