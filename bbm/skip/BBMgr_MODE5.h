// Scheme 72 "Drelvane Mode5 style": the image one good block higher than plain
// skipping and, per socket, the Mode5 bad-block table in every page of the
// first good block (ModeTableSkip).
#pragma once
#include "bbm/skip/ModeTableSkip.h"

inline constexpr ModeTablePolicy kMode5{BBM_SRC_FILE("BBMgr_MODE5"), "BBMgr_MODE5: dtor\n",
                                        bbmformat::ModeBbtKind::kMode5};

class BBMgr_MODE5 : public ModeTableSkip {
 public:
  explicit BBMgr_MODE5(const BB_SCHEME_PARAMS& p) : ModeTableSkip(p, kMode5) {}
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return New<BBMgr_MODE5>(p); }
};
