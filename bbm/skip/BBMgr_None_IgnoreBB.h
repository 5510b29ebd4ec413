// Scheme 273 "None_IgnoreBB": every logical block on its own physical block;
// a block listed bad on a socket is left out there (program and verify get
// a null page for that socket), except block 0, which is always programmed.
#pragma once
#include "bbm/BadBlockMgr.h"

class BBMgr_None_IgnoreBB : public BadBlockMgr {
 public:
  explicit BBMgr_None_IgnoreBB(const BB_SCHEME_PARAMS& p);
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);
  ~BBMgr_None_IgnoreBB() override;

  int Initialize() override;
  void BlockNumTranslate(uint32_t log, uint32_t* phys) override;
  uint32_t NumBlocksProgGet() override;
  uint32_t NumBlocksReadGet() override { return m_img_blocks; }
  void PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t** ptr, ImagePageInfo& ipi) override;
  bool BadBlocksReadNotify() override;

  // Per DUT, one entry per device block: b for a good block, 0 for one
  // listed bad (host memory).
  uint32_t* m_pBlockMap[MAX_SOCKET_NUM];
};
