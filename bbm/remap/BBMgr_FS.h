// Scheme 11 "File System style": a reserve pool of the last "BB: max allowed" blocks (RBA
// start = device blocks - max). Per socket every listed bad block, in ascending order,
// takes the next good pool block from the pool's start (0xFFFF in the map and no
// block once the pool's good blocks run out), and page 0 of block 0 carries the list
// behind the image's first 8 bytes: {u16 bad block, u16 replacement} pairs from byte
// 8, little-endian as the bus writes them (most significant byte first in the page on
// a 16-bit part the programmer does not swap for), then 0xFF to the end of the page.
// Block 0 must be good; the image must fit below the pool. The pairs stay in
// the main area: a socket listing more than it holds fails alone.
#pragma once
#include "bbm/BadBlockMgr.h"

class BBMgrFS : public BadBlockMgr {
 public:
  explicit BBMgrFS(const BB_SCHEME_PARAMS& p) : BadBlockMgr(p, BBM_SRC_FILE("BBMgr_FS")) {}
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return New<BBMgrFS>(p); }

  int Initialize() override;
  void BlockNumTranslate(uint32_t log, uint32_t* phys) override;
  uint32_t NumBlocksProgGet() override { return m_img_blocks < m_usRBAStartNo ? m_img_blocks : m_usRBAStartNo; }
  uint32_t NumBlocksReadGet() override { return NumBlocksProgGet(); }
  void PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t** ptr, ImagePageInfo& ipi) override;
  void PageDataGetRead(uint32_t blk, uint32_t page, uint8_t*& ptr, ImagePageInfo& ipi) override;
  bool BadBlocksReadNotify() override;
  ~BBMgrFS() override;
  // True when a socket report answered 0.
  virtual bool BMPBufferGenerate();

  // Pairs the map page holds behind the image's first 8 bytes, in the main area.
  uint32_t MainAreaPairs() const { return m_mainarea_sz_bytes > 8 ? (m_mainarea_sz_bytes - 8) / 4 : 0; }

  uint32_t m_usRBAStartNo = 0;
  uint32_t m_usRBABlkAmount = 0;
  uint32_t m_page_bytes = 0;
  uint8_t* m_FsMapBuf[MAX_SOCKET_NUM] = {};
  uint8_t* m_FsPage0Buf[MAX_SOCKET_NUM] = {};

 private:
  bool m_served[MAX_SOCKET_NUM] = {};
};
