// Scheme 28 "Samsung GBBM2_UPCB": scheme 33's pool (bbm/remap/BBMgr_GBBM2.h) for images
// that carry the pool blocks' own sectors. Read jobs also read the three system
// blocks. 512-word pages are scheme 33's (with the 3-byte code in the spare on x16
// parts too). Pages of 2,048 main bytes or more:
//   UPCB#1  page 0 the image's page of logical D with sectors and spare segments 0-1
//           the unlocked header's
//   UPCB#2  page 0 the same over logical D + 1, the partner field at bytes 10 and 522
//           naming UPCB#1
//   LPCB    page 0 the image's page from "LPCB location in image file" (0: logical
//           D + 2; 1, 2: the image's block N - 1, fetched when outside the window)
//           with sectors and segments 0-1 the locked header's
//   page 1 [map, map, map header only x 2] with the map's spare segment four times;
//   pages 2.. 0xFF.
// A read job with location 1 stores the LPCB at the image's block N - 1.
#pragma once
#include "bbm/remap/BBMgr_GBBM2.h"

class BBMgr_GBBM2_UPCB : public BBMgr_GBBM2 {
 public:
  explicit BBMgr_GBBM2_UPCB(const BB_SCHEME_PARAMS& p)
      : BBMgr_GBBM2(p, BBM_SRC_FILE("BBMgr_GBBM2_UPCB"), "BBMgr_GBBM2_UPCB: dtor\n", true) {}
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return New<BBMgr_GBBM2_UPCB>(p); }

  int Initialize() override;
  uint32_t NumBlocksReadGet() override { return m_pool.dataBlocks + 3; }
  void ServePage(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t** ptr, ImagePageInfo& ipi) override;
  void PageDataGetRead(uint32_t blk, uint32_t page, uint8_t*& ptr, ImagePageInfo& ipi) override;
  ~BBMgr_GBBM2_UPCB() override;
  // The image's page `page` of image block `blk`, shared: from the host's window when
  // it lies wholly inside, else fetched into the scheme's page. 40 past the image or
  // the block, or when the fetch comes back short.
  virtual void PageDataGetExtra(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t** ptr, ImagePageInfo& ipi);

  uint32_t m_LPCB_Location = 0;
  uint8_t* m_extra[MAX_SOCKET_NUM] = {};  // [0] only

 private:
  // The window position of image offset `offset`, or null when the page is not
  // wholly inside it.
  uint8_t* InWindow(uint64_t offset, const ImagePageInfo& ipi) const;
  uint64_t ImageOffset(uint32_t blk, uint32_t page) const;
};
