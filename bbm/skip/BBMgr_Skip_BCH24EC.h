// Scheme 251 "Skip BCH24-EC": plain Skip; no ECC is computed.
#pragma once
#include "bbm/BBMgr_Skip.h"
#include "bbm/core/SkipScheme.h"

class BBMgr_Skip_BCH24EC : public BBMgr_Skip {
 public:
  explicit BBMgr_Skip_BCH24EC(const BB_SCHEME_PARAMS& p) : BBMgr_Skip(p, BBM_SRC_FILE("BBMgr_Skip_BCH24EC")) {}
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return New<BBMgr_Skip_BCH24EC>(p); }
  ~BBMgr_Skip_BCH24EC() override { platform::kernel::DebugPrintf("BBMgr_Skip_BCH24EC: dtor\n"); }
};
