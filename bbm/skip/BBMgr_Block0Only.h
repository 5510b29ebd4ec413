// Scheme 209 "Block 0 Only": Skip with a program map of block 0 alone
// (blocks 1 .. N-2 deselected; the last block keeps the host's selection).
// The program count is the device's, so a selected last block needs every
// block good on a socket: a socket short of it is failed alone at set-up.
// A read covers the logical blocks the skip places on any socket within the
// bad-block limit: the device's count would end every read of a part with a
// bad block on an untranslatable block (error 40).
#pragma once
#include "bbm/BBMgr_Skip.h"
#include "bbm/core/SkipScheme.h"

class BBMgr_Block0OnlyType : public BBMgr_Skip {
 public:
  explicit BBMgr_Block0OnlyType(const BB_SCHEME_PARAMS& p) : BBMgr_Skip(p, BBM_SRC_FILE("BBMgr_Block0Only")) {}
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return New<BBMgr_Block0OnlyType>(p); }
  ~BBMgr_Block0OnlyType() override { platform::kernel::DebugPrintf("BBMgr_Block0OnlyType: dtor\n"); }

  int Initialize() override;
  uint32_t NumBlocksProgGet() override { return m_dev_blocks < m_img_blocks ? m_dev_blocks : m_img_blocks; }
  uint32_t NumBlocksReadGet() override { return BBMgr_Skip::NumBlocksProgGet(); }
  using BBMgr_Skip::BlockNumTranslate;
  void BlockNumTranslate(uint32_t log, uint32_t* phys, uint32_t start) override {
    ActiveSocketsTranslate(log, phys, start);
  }
  bool BadBlocksReadNotify() override { return BBMgr_Skip::BadBlocksReadNotify() || FailShortSockets(); }
};
