// Scheme 280 "RBATRQ22": scheme 275's tables and rules on a 3,952-block user
// area, a sixteen-block table window (3,952 .. 3,967) and the RBA from 3,968.
#pragma once
#include "bbm/remap/BBMgr_RBA_TRQ25.h"

class BBMgrRBATRQ22 : public BBMgrRBATRQ25 {
 public:
  explicit BBMgrRBATRQ22(const BB_SCHEME_PARAMS& p) : BBMgrRBATRQ25(p, BBM_SRC_FILE("BBMgr_RBA_TRQ22")) {}
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return New<BBMgrRBATRQ22>(p); }

  int Initialize() override;
};
