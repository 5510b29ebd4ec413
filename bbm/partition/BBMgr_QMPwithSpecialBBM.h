// Scheme 219 "QMP with Special BB Mark": scheme 26 with the engine's
// bad-block detection replaced by a check of main-area bytes of chosen pages
// of every block ("BBM location ..." settings).
#pragma once
#include "bbm/partition/BBMgr_QualcommMPF.h"

class BBMgr_QMP_spBBM : public BBMgr_QualcommMPF {
 public:
  explicit BBMgr_QMP_spBBM(const BB_SCHEME_PARAMS& p);
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return New<BBMgr_QMP_spBBM>(p); }

  int Initialize() override;
  BBMARK_STYLE_E BB_QueryStyle() override { return BBMARK_PAGECHECK; }
  int BB_InitialHandleBBMark() override;
  int BB_MarkQueryPage(int index, int blk, int& page, uint16_t* expected, uint16_t* masks) override;
  uint16_t BB_MarkAnalyzePageResult(int index, int blk, uint16_t* words) override;
  int BB_MarkGetNumPages(int) override { return m_wBBMPages; }
  int BB_GetBadBlockInfo(uint8_t* map) override;
  ~BBMgr_QMP_spBBM() override;

  uint8_t* m_BBTable;  // per block, the DUT mask of sockets whose checked bytes were not erased
  uint16_t m_wBBMPage;
  uint16_t m_wBBMPages;
  uint16_t m_wBBMLoc;  // main-area item (byte on x8, word on x16)
  uint16_t m_wBBMBytes;

 private:
  // Calls f(item, mask) for each compared main-area item.
  template <class F>
  void ForEachItem(F f);
};
