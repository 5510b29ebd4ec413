// Scheme 142 "FlashFX Pro 3.0 with MarvelECC": scheme 76's reserve, BMP
// blocks and page (bbm/ffs/FlashFxArea.h), the map built by the top walk,
// and each 512-byte chunk's 6-byte PXA3xx code (ECC_Monahans_6BYTE) at spare
// bytes 40 + 6c of both BMP pages, in the target's byte order. Not derived
// from scheme 76.
#pragma once
#include "bbm/BadBlockMgr.h"
#include "bbm/ffs/FlashFxArea.h"

class BBMgrDatalight_v3MVECC : public BadBlockMgr {
 public:
  explicit BBMgrDatalight_v3MVECC(const BB_SCHEME_PARAMS& p)
      : BadBlockMgr(p, BBM_SRC_FILE("BBMgr_Datalight_v3_MVECC")) {}
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return New<BBMgrDatalight_v3MVECC>(p); }
  ~BBMgrDatalight_v3MVECC() override { m_area.Release(*this); }

  int Initialize() override;
  void BlockNumTranslate(uint32_t log, uint32_t* phys) override { m_area.Translate(*this, log, phys); }
  uint32_t NumBlocksProgGet() override { return m_area.m_bmp_log_blk + 2; }
  uint32_t NumBlocksReadGet() override { return m_area.m_bmp_log_blk; }
  uint32_t NumWordsProgPerPageGet(uint32_t blk, uint32_t page) override { return m_area.WordsProg(*this, blk); }
  uint32_t NumWordsReadPerPageGet(uint32_t blk, uint32_t page) override { return m_area.WordsRead(*this); }
  void PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t** ptr, ImagePageInfo& ipi) override {
    m_area.PageData(*this, blk, page, mode, ptr, ipi);
  }
  bool BadBlocksReadNotify() override;
  int NewImageDataNotify() override { return 0; }
  int HasSpecialBBmark() override { return m_dev_word_size == 2 ? 1 : 0; }
  SpecialBBmark* GetSpecialBBmark() override { return m_area.m_special_bbmark; }

  virtual bool BMPBufferGenerate();

  static constexpr uint32_t kCodeAt = 40;  // spare byte of chunk 0's code
  FlashFxArea m_area;
};
