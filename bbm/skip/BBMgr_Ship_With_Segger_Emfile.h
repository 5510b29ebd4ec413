// Scheme 317 "Skip with Segger Emfile": Skip for targets whose storage layer
// keeps its own ECC; every page as the image gives it.
#pragma once
#include "bbm/skip/SeggerSkip.h"

class BBMgr_Ship_With_Segger_Emfile : public SeggerSkip {
 public:
  explicit BBMgr_Ship_With_Segger_Emfile(const BB_SCHEME_PARAMS& p)
      : SeggerSkip(p, BBM_SRC_FILE("BBMgr_Ship_With_Segger_Emfile"), "BBMgr_Ship_With_Segger_Emfile: dtor\n") {}
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return New<BBMgr_Ship_With_Segger_Emfile>(p); }
};
