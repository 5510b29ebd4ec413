// Scheme 1: each socket's logical blocks on its good blocks in order, and
// the base of the skip-style schemes.
#pragma once
#include "bbm/BadBlockMgr.h"

class BBMgr_Skip : public BadBlockMgr {
 public:
  explicit BBMgr_Skip(const BB_SCHEME_PARAMS& p, const char* unitFile = BBM_SRC_FILE("BBMgr_Skip"));
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return New<BBMgr_Skip>(p); }

  void BlockNumTranslate(uint32_t log, uint32_t* phys) override;  // start 0
  uint32_t NumBlocksProgGet() override;
  uint32_t NumBlocksReadGet() override;
  ~BBMgr_Skip() override;
  // First slot after the base's: the skip rule from `start`; error 40 when a
  // result leaves the device on any DUT, active or not.
  virtual void BlockNumTranslate(uint32_t log, uint32_t* phys, uint32_t start);
};
