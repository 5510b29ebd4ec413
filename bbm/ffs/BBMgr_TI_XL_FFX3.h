// Scheme 141 "TI X-Loader and FFX3.0": two loader images, each skip-mapped
// inside its own block range with spare blocks behind it, then a FlashFX 3.0
// area to the device's end with the reserve and BMP pages of
// bbm/ffs/FlashFxArea.h, the map built by the top walk and its replacement
// entries relative to the file-system start. Not derived from scheme 76.
//
//   0 .. S1 - 1               skip-mapped from physical 0
//   S1 .. S1 + size1 - 1      image 1, skip-mapped from S1; then padding 1
//   S2 .. S2 + size2 - 1      image 2, skip-mapped from S2; then padding 2
//   FS .. BMP - 1             the file system, replaced from the reserve
//   BMP, BMP + 1              the BMP copies
#pragma once
#include "bbm/BadBlockMgr.h"
#include "bbm/ffs/FlashFxArea.h"

class BBMgr_TI_XL_FFX3 : public BadBlockMgr {
 public:
  explicit BBMgr_TI_XL_FFX3(const BB_SCHEME_PARAMS& p) : BadBlockMgr(p, BBM_SRC_FILE("BBMgr_TI_XL_FFX3")) {}
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return New<BBMgr_TI_XL_FFX3>(p); }
  ~BBMgr_TI_XL_FFX3() override;

  int Initialize() override;
  void BlockNumTranslate(uint32_t log, uint32_t* phys) override;
  uint32_t NumBlocksProgGet() override { return m_area.m_bmp_log_blk + 2; }
  uint32_t NumBlocksReadGet() override { return m_area.m_bmp_log_blk; }
  uint32_t NumWordsProgPerPageGet(uint32_t blk, uint32_t page) override { return m_area.WordsProg(*this, blk); }
  uint32_t NumWordsReadPerPageGet(uint32_t blk, uint32_t page) override { return m_area.WordsRead(*this); }
  void PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t** ptr, ImagePageInfo& ipi) override {
    m_area.PageData(*this, blk, page, mode, ptr, ipi);
  }
  bool BadBlocksReadNotify() override;
  int NewImageDataNotify() override { return 0; }

  virtual bool BMPBufferGenerate();
  void MapBlocks();

  uint32_t m_img1_start = 0, m_img2_start = 53, m_fs_start = 165;
  uint32_t m_img1_size = 52, m_img2_size = 56;
  uint32_t m_img1_pad = 0, m_img2_pad = 0;
  uint8_t* m_xl_map[MAX_SOCKET_NUM] = {};  // m_dev_blocks u32 each: logical -> physical below m_fs_start
  FlashFxArea m_area;

 private:
  uint8_t m_failed = 0;  // sockets failed by the loader checks: no maps
};
