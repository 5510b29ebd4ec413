// Scheme 336 "Three Region With BBT and ECC", for 1,024 blocks of 2,048 + 128 bytes with
// at most 20 bad blocks: a boot region (blocks 0 .. 31) on its own numbers, a bad one
// left unprogrammed on its socket and flagged; a program region of P blocks from 32 on
// its own numbers, each bad block replaced from a chain taken from the device's top
// (a bad replacement replaced in turn); the rest unprogrammed; and per socket a remap
// table page (bbm/format/ThreeRegionTablePage.h) in pages 0 and 1 of the two good
// blocks from 1,002 on, which stand for logical blocks 1,002 and 1,003.
#pragma once
#include "bbm/BadBlockMgr.h"

class BBMgr_ThreeRegionWithBBTECC : public BadBlockMgr {
 public:
  static constexpr uint32_t kBootBlocks = 32;
  static constexpr uint32_t kTableBlock = 1002;

  explicit BBMgr_ThreeRegionWithBBTECC(const BB_SCHEME_PARAMS& p)
      : BadBlockMgr(p, BBM_SRC_FILE("BBMgr_Three_Region_With_BBT_ECC")) {}
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return New<BBMgr_ThreeRegionWithBBTECC>(p); }

  int Initialize() override;
  void BlockNumTranslate(uint32_t log, uint32_t* phys) override;
  uint32_t NumBlocksProgGet() override;
  uint32_t NumBlocksReadGet() override { return NumBlocksProgGet(); }
  void PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t** ptr, ImagePageInfo& ipi) override;
  bool BadBlocksReadNotify() override;
  void ResetVariantBeforeBBScan() override;
  int BBMDisturbBlankCheck() override { return 1; }
  ~BBMgr_ThreeRegionWithBBTECC() override;

  // False when the pool ran out (the socket is failed alone).
  bool MapBlocks(uint32_t dut);

  uint32_t m_dwProgRegionBlocks = 943;
  uint8_t* m_pPageBuf[MAX_SOCKET_NUM] = {};
  uint32_t* m_pdwBlockMap[MAX_SOCKET_NUM] = {};
  uint32_t m_dwNextReplBlk[MAX_SOCKET_NUM] = {};
};
