// Scheme 290 "Skip MTK8636": Skip on x8 2,048 + 64-byte parts, with its own
// mark rule through the engine's page-compare scan: a block is bad on a
// socket where main byte 1024 or 1025 of page 0 or 1 reads 0x00.
#pragma once
#include "bbm/BBMgr_Skip.h"
#include "bbm/core/SkipScheme.h"

class BBMgr_Skip_MTK8636 : public BBMgr_Skip {
 public:
  explicit BBMgr_Skip_MTK8636(const BB_SCHEME_PARAMS& p) : BBMgr_Skip(p, BBM_SRC_FILE("BBMgr_Skip_MTK8636")) {}
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return New<BBMgr_Skip_MTK8636>(p); }
  ~BBMgr_Skip_MTK8636() override;

  int Initialize() override;
  BBMARK_STYLE_E BB_QueryStyle() override { return BBMARK_PAGECHECK; }
  int BB_InitialHandleBBMark() override;
  int BB_MarkQueryPage(int index, int blk, int& page, uint16_t* expected, uint16_t* masks) override;
  uint16_t BB_MarkAnalyzePageResult(int index, int blk, uint16_t* words) override;
  int BB_MarkGetNumPages(int) override { return 2; }
  int BB_GetBadBlockInfo(uint8_t* map) override;

  uint8_t* m_pBadFlags = nullptr;  // per device block, bit i = bad on DUT i
};
