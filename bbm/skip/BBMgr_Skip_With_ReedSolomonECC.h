// Scheme 242 "Skip With ReedSolomonECC": Skip with one logical block more;
// no ECC is computed. That block is one more than a socket with the most bad
// blocks allowed can hold: such a socket is failed alone at set-up.
#pragma once
#include "bbm/BBMgr_Skip.h"
#include "bbm/core/SkipScheme.h"

class BBMgr_Skip_With_ReedSolomonECC : public BBMgr_Skip {
 public:
  explicit BBMgr_Skip_With_ReedSolomonECC(const BB_SCHEME_PARAMS& p)
      : BBMgr_Skip(p, BBM_SRC_FILE("BBMgr_Skip_With_ReedSolomonECC")) {}
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return New<BBMgr_Skip_With_ReedSolomonECC>(p); }
  ~BBMgr_Skip_With_ReedSolomonECC() override;

  int Initialize() override;
  uint32_t NumBlocksProgGet() override { return BBMgr_Skip::NumBlocksProgGet() + 1; }
  using BBMgr_Skip::BlockNumTranslate;
  void BlockNumTranslate(uint32_t log, uint32_t* phys, uint32_t start) override {
    ActiveSocketsTranslate(log, phys, start);
  }
  bool BadBlocksReadNotify() override;
};
