// Scheme 54 "1000 Logical Block Skip 2.0": zones of 1,024 blocks, zone z
// holding logical 1,000z .. 1,000z+999. A zone of a socket with more bad
// blocks than its 24 spare blocks fails that socket.
#pragma once
#include "bbm/skip/ZonedSkip.h"

inline constexpr ZonedSkipPolicy k2_1000LogBlockSkip{
    BBM_SRC_FILE("BBMgr_1000_Logical_Block_Skip_2"), "BBMgr_2_1000_LogBlock_Skip: dtor\n", {1024, 1000, false}, 24};

class BBMgr_2_1000_LogBlock_Skip : public ZonedSkip {
 public:
  explicit BBMgr_2_1000_LogBlock_Skip(const BB_SCHEME_PARAMS& p) : ZonedSkip(p, k2_1000LogBlockSkip) {}
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return New<BBMgr_2_1000_LogBlock_Skip>(p); }
};
