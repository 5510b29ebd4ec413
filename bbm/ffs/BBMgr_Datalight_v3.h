// Scheme 76 "Datalight FlashFX Pro 3.0": the image on the user block area, a
// reserved block area of 24 blocks per 1,024 at the top whose good blocks
// replace each socket's bad user blocks from the top down, and two BMP
// blocks per socket (the first free adjacent pair from the top) whose page 0
// holds a FlashFxBmpPage copy. Shared steps: bbm/ffs/FlashFxArea.h.
// Base of the FlashFX Pro 4.1 schemes 210 and 212.
#pragma once
#include "bbm/BadBlockMgr.h"
#include "bbm/ffs/FlashFxArea.h"

class BBMgrDatalight_v3 : public BadBlockMgr {
 public:
  explicit BBMgrDatalight_v3(const BB_SCHEME_PARAMS& p, const char* unitFile = BBM_SRC_FILE("BBMgr_Datalight_v3"))
      : BadBlockMgr(p, unitFile) {}
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return New<BBMgrDatalight_v3>(p); }
  ~BBMgrDatalight_v3() override;

  int Initialize() override;
  void BlockNumTranslate(uint32_t log, uint32_t* phys) override { m_area.Translate(*this, log, phys); }
  uint32_t NumBlocksProgGet() override { return m_area.m_bmp_log_blk + 2; }
  uint32_t NumBlocksReadGet() override { return m_area.m_bmp_log_blk; }
  uint32_t NumWordsProgPerPageGet(uint32_t blk, uint32_t page) override { return m_area.WordsProg(*this, blk); }
  uint32_t NumWordsReadPerPageGet(uint32_t blk, uint32_t page) override { return m_area.WordsRead(*this); }
  void PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t** ptr, ImagePageInfo& ipi) override;
  bool BadBlocksReadNotify() override;
  int NewImageDataNotify() override { return 0; }
  int HasSpecialBBmark() override { return m_dev_word_size == 2 ? 1 : 0; }
  SpecialBBmark* GetSpecialBBmark() override { return m_area.m_special_bbmark; }

  // True when a socket report was answered with 0.
  virtual bool BMPBufferGenerate();
  // The map of DUT `dut` into `map`; the higher BMP block, kNoBlock without a
  // free pair.
  virtual uint32_t BlockMapGenerate(uint32_t dut, uint32_t* map, bool fromTop);

  FlashFxArea m_area;
};
