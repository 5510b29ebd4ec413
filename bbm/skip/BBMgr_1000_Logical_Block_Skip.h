// Scheme 21 "1000 Logical Block Skip": zones of 1,024 blocks with 1,000
// logical blocks each, zone 0 holding logical 0-1,000 and zone z >= 1 logical
// 1,000z+1 .. 1,000z+1,000; at most 22 bad blocks per zone of a socket.
#pragma once
#include "bbm/skip/ZonedSkip.h"

inline constexpr ZonedSkipPolicy k1000LogicalBlockSkip{
    BBM_SRC_FILE("BBMgr_1000_Logical_Block_Skip"), "BBMgr_1000_Logical_Block_Skip: dtor\n", {1024, 1000, true}, 22};

class BBMgr_1000_Logical_Block_Skip : public ZonedSkip {
 public:
  explicit BBMgr_1000_Logical_Block_Skip(const BB_SCHEME_PARAMS& p);
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return New<BBMgr_1000_Logical_Block_Skip>(p); }
};
