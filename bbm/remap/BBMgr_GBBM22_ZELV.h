// Scheme 112 "ZELV GBBM v2.2": scheme 95 (bbm/remap/BBMgr_GBBM22_WFTImageFormat.h)
// under its own texts, rebuilding the pool and the page images whenever logical block
// 0, page 0 is asked for, so each program or verify pass starts from the current lists.
#pragma once
#include "bbm/remap/BBMgr_GBBM22_WFTImageFormat.h"

class BBMgr_GBBM22_ZELV : public BBMgr_GBBM22_WFTImageFormat {
 public:
  static const Gbbm22Variant kZelvVariant;
  explicit BBMgr_GBBM22_ZELV(const BB_SCHEME_PARAMS& p) : BBMgr_GBBM22_WFTImageFormat(p, kZelvVariant) {}
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return New<BBMgr_GBBM22_ZELV>(p); }
};
