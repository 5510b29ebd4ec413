// Scheme 140 "BBM_ReadBack": for read jobs. Reads a range of chip blocks into
// the image, at their own positions or moved down to image block 0, leaving
// listed bad blocks out unless asked, and can judge bad blocks by one mark
// item of a chosen position and code. No skipping; writes nothing.
#pragma once
#include "bbm/BadBlockMgr.h"

class BBMgr_ReadBack : public BadBlockMgr {
 public:
  explicit BBMgr_ReadBack(const BB_SCHEME_PARAMS& p);
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);
  ~BBMgr_ReadBack() override;

  int Initialize() override;
  void BlockNumTranslate(uint32_t log, uint32_t* phys) override;
  uint32_t NumBlocksProgGet() override;
  uint32_t NumBlocksReadGet() override { return NumBlocksProgGet(); }
  void PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t** ptr, ImagePageInfo& ipi) override;
  void PageDataGetRead(uint32_t blk, uint32_t page, uint8_t*& ptr, ImagePageInfo& ipi) override;
  bool BadBlocksReadNotify() override { return false; }
  int HasSpecialBBmark() override { return m_bDefaultMark ? 0 : 1; }
  SpecialBBmark* GetSpecialBBmark() override { return m_pSpecialBBmark; }

  uint8_t m_bReadBadBlocks = 0;
  uint8_t m_bMoveReadBlocks = 0;
  uint32_t m_ReadFrom = 0;
  uint32_t m_ReadTotal = 0;
  uint8_t m_bDefaultMark = 1;
  SpecialBBmark* m_pSpecialBBmark = nullptr;  // spare words + 10 codes, host memory

 private:
  // Chip block of image block `blk`, and whether any DUT lists it bad.
  uint32_t ChipBlock(uint32_t blk) const { return m_bMoveReadBlocks ? blk + m_ReadFrom : blk; }
  int BadOnDut(uint32_t chip) const;  // first DUT listing `chip`, -1 none
};
