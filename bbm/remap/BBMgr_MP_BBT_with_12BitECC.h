// Scheme 302 "MP BBT with 12BitECC", for 2,048 + 128-byte x8 parts of at most 4,096
// blocks: the top 5 % of the device is a replacement pool; logical blocks 0 .. E_3 - 1
// skip bad blocks from block 0 (logical 7/8, 9/10, 11/12 and 13/14 on two consecutive
// good blocks), partition 4's blocks keep their numbers and a bad one takes the next
// good pool block from the top. Per socket a table page (bbm/format/MpBbtTablePage.h)
// goes to page 0 of blocks 1 and 2. With "bad block detection" the scan reads the table
// marks of blocks 1 and 2 and each block's mark at page byte 512 of pages 0 and 1.
#pragma once
#include "bbm/BBMgr_Skip.h"

class BBMgr_MP_BBT_with_12BitECC : public BBMgr_Skip {
 public:
  struct Partition {
    uint32_t Start, End, Length, Attribute;
  };

  explicit BBMgr_MP_BBT_with_12BitECC(const BB_SCHEME_PARAMS& p)
      : BBMgr_Skip(p, BBM_SRC_FILE("BBMgr_MP_BBT_with_12BitECC")) {}
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return New<BBMgr_MP_BBT_with_12BitECC>(p); }

  int Initialize() override;
  void BlockNumTranslate(uint32_t log, uint32_t* phys) override;
  using BBMgr_Skip::BlockNumTranslate;
  uint32_t NumBlocksProgGet() override;
  void PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t** ptr, ImagePageInfo& ipi) override;
  bool BadBlocksReadNotify() override;
  BBMARK_STYLE_E BB_QueryStyle() override { return BBMARK_PAGECHECK; }
  int BB_InitialHandleBBMark() override;
  int BB_MarkQueryPage(int index, int blk, int& page, uint16_t* expected, uint16_t* masks) override;
  uint16_t BB_MarkAnalyzePageResult(int index, int blk, uint16_t* words) override;
  int BB_MarkGetNumPages(int) override { return 2; }
  int BB_GetBadBlockInfo(uint8_t* map) override;
  ~BBMgr_MP_BBT_with_12BitECC() override;

  // Each returns true when a socket report was answered 0; a socket that cannot be
  // served is failed alone and keeps no map.
  bool MakeBRTable();
  bool MapBlock();
  int GenBBTPage();

  uint8_t* m_pbBadMask = nullptr;
  uint8_t m_bTableValid = 1;
  uint32_t* m_dwBlockMap[MAX_SOCKET_NUM] = {};
  uint8_t* m_bBBTPageBuff[MAX_SOCKET_NUM] = {};
  uint32_t* m_BB_RP_Table[MAX_SOCKET_NUM] = {};  // the good pool blocks, from the top
  Partition* m_part_p = nullptr;
  uint32_t m_dwTotalPartitions = 0;
  uint32_t m_dwPoolBlocks = 0;

 private:
  bool TablePage(int index, int blk) const { return index == 0 && (blk == 1 || blk == 2); }
  // Fails DUT i alone (after its line): no map, no table; true when the report was answered 0.
  bool Drop(uint32_t i);
  uint32_t m_poolGood[MAX_SOCKET_NUM] = {};
  uint32_t m_used[MAX_SOCKET_NUM] = {};  // replaced partition-4 blocks
  bool m_served[MAX_SOCKET_NUM] = {};
};
