// Scheme 263 "Datalight FlashFX Tera": the image one to one, each socket's
// bad blocks replaced from a reserve of R top blocks (R = 20 per 1,024, or
// "BB: max allowed" below the device size), the "dBBM5.00" header on the
// image's last block, programmed into the socket's highest good block and
// recording the next one below; its pages carry the BcmSpareTag with the
// fixed tag code C2 C2 and the chunk codes from spare byte "ECC store from"
// (required; a position whose codes would pass the spare is refused). Shared
// steps: bbm/ffs/Fx33Reserve.h.
#pragma once
#include "bbm/BadBlockMgr.h"
#include "bbm/ffs/Fx33Reserve.h"

class BBMgr_Datalight_FlashFX_Tera : public BadBlockMgr {
 public:
  explicit BBMgr_Datalight_FlashFX_Tera(const BB_SCHEME_PARAMS& p)
      : BadBlockMgr(p, BBM_SRC_FILE("BBMgr_Datalight_FlashFX_Tera")) {}
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return New<BBMgr_Datalight_FlashFX_Tera>(p); }
  ~BBMgr_Datalight_FlashFX_Tera() override { m_fx.Release(*this); }

  int Initialize() override;
  void BlockNumTranslate(uint32_t log, uint32_t* phys) override { m_fx.Translate(*this, log, phys); }
  uint32_t NumBlocksProgGet() override { return m_img_blocks; }
  uint32_t NumBlocksReadGet() override { return NumBlocksProgGet(); }
  void PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t** ptr, ImagePageInfo& ipi) override;
  bool BadBlocksReadNotify() override;
  int NewImageDataNotify() override { return 0; }

  // Builds the four headers; 0.
  virtual int BMPBufferGenerate();

  uint32_t m_ECCStoreFrom_Byte = 0;
  Fx33Reserve m_fx;
};
