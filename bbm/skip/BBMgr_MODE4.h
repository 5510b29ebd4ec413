// Scheme 53 "Drelvane Mode4 style": the image one good block higher than plain
// skipping and, per socket, the Mode4 bad-block table in every page of the
// first good block (ModeTableSkip).
#pragma once
#include "bbm/skip/ModeTableSkip.h"

inline constexpr ModeTablePolicy kMode4{BBM_SRC_FILE("BBMgr_MODE4"), "BBMgr_MODE4: dtor\n",
                                        bbmformat::ModeBbtKind::kMode4};

class BBMgr_MODE4 : public ModeTableSkip {
 public:
  explicit BBMgr_MODE4(const BB_SCHEME_PARAMS& p) : ModeTableSkip(p, kMode4) {}
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return New<BBMgr_MODE4>(p); }
};
