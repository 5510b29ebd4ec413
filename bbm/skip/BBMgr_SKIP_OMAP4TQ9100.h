// Scheme 228 "SKIP OMAP4TQ9100": Skip with logical block 0 pinned to
// physical block 0 on every socket; the base checks, block 0 included, apply.
#pragma once
#include "bbm/BBMgr_Skip.h"
#include "bbm/core/SkipScheme.h"

class BBMgr_SKIP_OMAP4TQ9100 : public BBMgr_Skip {
 public:
  explicit BBMgr_SKIP_OMAP4TQ9100(const BB_SCHEME_PARAMS& p) : BBMgr_Skip(p, BBM_SRC_FILE("BBMgr_SKIP_OMAP4TQ9100")) {}
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return New<BBMgr_SKIP_OMAP4TQ9100>(p); }
  ~BBMgr_SKIP_OMAP4TQ9100() override { platform::kernel::DebugPrintf("BBMgr_SKIP_OMAP4TQ9100: dtor\n"); }

  using BBMgr_Skip::BlockNumTranslate;
  bool BadBlocksReadNotify() override { return BadBlockMgr::BadBlocksReadNotify(); }
  void BlockNumTranslate(uint32_t log, uint32_t* phys, uint32_t start) override;
};
