// Scheme 0: the image block for block, bad blocks ignored.
#pragma once
#include "bbm/BadBlockMgr.h"

class BBMgr_None : public BadBlockMgr {
 public:
  explicit BBMgr_None(const BB_SCHEME_PARAMS& p, const char* unitFile = BBM_SRC_FILE("BBMgr_None"));
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return New<BBMgr_None>(p); }

  void BlockNumTranslate(uint32_t log, uint32_t* phys) override;
  uint32_t NumBlocksProgGet() override;
  uint32_t NumBlocksReadGet() override;
  bool BadBlocksReadNotify() override;
  ~BBMgr_None() override;
};
