// Scheme 193 "BCM Rererved Style": the RBA table schemes' replacement table
// (bbm/format/RbaTablePage.h, big-endian) in page 0 of two good blocks at the
// top of the image's own range, an RBA of 32 blocks per 1,024 above it, and
// the 52-bit BrcmBch4 member as the table page's spare code. Pages 1 and up of
// the table blocks carry the image.
//
//   logical 0 .. T - 1    user blocks (T = RBA - 32, or RBA - 16 on pages
//                         larger than 2,048 bytes); bad blocks replaced
//   logical T             table copy 1 (the window's lowest good block)
//   logical T + 1 .. RBA - 2  the window, not programmed: a moved copy 1 or 2
//                         never meets image data there (a job whose image
//                         holds data there, or in the RBA, is refused)
//   logical RBA - 1       table copy 2 (the window's highest good block)
//   physical RBA .. N - 1 RBA, handed out from the top; its lowest block only
//                         when passing over bad blocks leads to it
#pragma once
#include "bbm/remap/RbaCommon.h"

class BBMgrRBA4BCM : public rbacommon::TableScheme {
 public:
  explicit BBMgrRBA4BCM(const BB_SCHEME_PARAMS& p) : TableScheme(p, BBM_SRC_FILE("BBMgr_RBA4BCM"), 2) {}
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return New<BBMgrRBA4BCM>(p); }

  int Initialize() override;
  void PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t** ptr, ImagePageInfo& ipi) override;
  bool MapBlocks() override;
  void BMPBufferGenerate() override;
};
