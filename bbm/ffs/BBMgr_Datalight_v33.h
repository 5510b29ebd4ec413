// Scheme 206 "Datalight FlashFX Pro 3.3": the image one to one, each socket's
// bad blocks replaced from a reserve of R top blocks (R = 24 per 1,024, or
// "BB: max allowed" below the device size), and the "dBBM5.00" header on the
// image's block image - 2, programmed into the socket's second-highest good
// block and recording the highest. Shared steps: bbm/ffs/Fx33Reserve.h.
#pragma once
#include "bbm/BadBlockMgr.h"
#include "bbm/ffs/Fx33Reserve.h"

class BBMgrDatalight_v33 : public BadBlockMgr {
 public:
  explicit BBMgrDatalight_v33(const BB_SCHEME_PARAMS& p, const char* unitFile = BBM_SRC_FILE("BBMgr_Datalight_v33"))
      : BadBlockMgr(p, unitFile) {}
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return New<BBMgrDatalight_v33>(p); }
  ~BBMgrDatalight_v33() override { m_fx.Release(*this); }

  int Initialize() override;
  void BlockNumTranslate(uint32_t log, uint32_t* phys) override { m_fx.Translate(*this, log, phys); }
  uint32_t NumBlocksProgGet() override { return m_img_blocks; }
  uint32_t NumBlocksReadGet() override { return NumBlocksProgGet(); }
  void PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t** ptr, ImagePageInfo& ipi) override {
    m_fx.PageData(*this, blk, page, mode, ptr, ipi);
  }
  bool BadBlocksReadNotify() override;
  int NewImageDataNotify() override { return 0; }

  // Builds the four headers; 0.
  virtual int BMPBufferGenerate();

  Fx33Reserve m_fx;
};
