// Scheme 214 "MTK_MTD_MP": a reserve pool of the top "BB: max allowed" + 2 blocks
// (P = device blocks - max - 2 on). Per socket a bad block below P takes the highest
// good pool block still free, in ascending order of the bad blocks; a bad pool block
// keeps its own number. The two lowest good pool blocks are the BBM map blocks: page 0
// of each holds a BbmMapPage (bbm/format/BbmMapPage.h) of the whole pool, sequence 1 in
// the lowest, 0 in the next. The map pages ride on logical blocks L1 = image blocks -
// max - 1 and L2 = L1 - 1 (page 0 only; their other pages carry the image's data);
// every other logical block at or above P is left out, so no image data lands on a pool
// block. At most 118 bad blocks: the pool's max + 2 entries fill one page.
#pragma once
#include "bbm/BadBlockMgr.h"

class BBMgr_YX_HIFFS : public BadBlockMgr {
 public:
  explicit BBMgr_YX_HIFFS(const BB_SCHEME_PARAMS& p) : BadBlockMgr(p, BBM_SRC_FILE("BBMgr_YX_HIFFS")) {}
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return New<BBMgr_YX_HIFFS>(p); }

  int Initialize() override;
  void BlockNumTranslate(uint32_t log, uint32_t* phys) override;
  uint32_t NumBlocksProgGet() override { return m_img_blocks < m_dev_blocks ? m_img_blocks : m_dev_blocks; }
  uint32_t NumBlocksReadGet() override { return NumBlocksProgGet(); }
  void PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t** ptr, ImagePageInfo& ipi) override;
  bool BadBlocksReadNotify() override;
  ~BBMgr_YX_HIFFS() override;

  uint32_t m_Map_LogBlk_1 = 0;
  uint32_t m_Map_LogBlk_2 = 0;
  uint32_t m_Pool_StartBlk = 0;
  uint32_t m_Map_PhyBlk_1[MAX_SOCKET_NUM] = {};
  uint32_t m_Map_PhyBlk_2[MAX_SOCKET_NUM] = {};
  uint8_t* m_MapPageBuf_1[MAX_SOCKET_NUM] = {};
  uint8_t* m_MapPageBuf_2[MAX_SOCKET_NUM] = {};

 private:
  // Sockets the pool serves: not failed by the framework's count check at this scan.
  bool m_served[MAX_SOCKET_NUM] = {};
};
