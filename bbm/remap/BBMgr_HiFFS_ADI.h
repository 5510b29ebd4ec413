// Scheme 163 "ADI With HiFFS System": a boot area of blocks 0 .. 7 whose first
// "BootCode SizeBlock" logical blocks skip bad blocks inside it (the rest of the area is
// left unprogrammed), data blocks 8 .. P - 1 on their own blocks with bad ones replaced
// from the top of a reserve pool of "BB: max allowed" + v blocks (P = device blocks -
// max - v, v the "HiFFS Version" map blocks, 0 meaning 2). The v lowest good pool
// blocks are the map blocks, on logical P .. P + v - 1: each holds the whole pool's map
// in BbmMapPage pages (bbm/format/BbmMapPage.h), sequence numbers running on from block
// to block, with the HiFFS code of each page's first 512 bytes at spare bytes 8..10
// (bbm/codec/ReservedAreaEcc.h), FF FF at 11..12 and 00 at 14. Every listed pool block
// reads 0x00FFFFF9; only bad blocks below the pool get replacements. The image must
// cover the device (the map pages follow the data at logical P).
#pragma once
#include "bbm/BadBlockMgr.h"

class BBMgr_ADI_HiFFS : public BadBlockMgr {
 public:
  explicit BBMgr_ADI_HiFFS(const BB_SCHEME_PARAMS& p) : BadBlockMgr(p, BBM_SRC_FILE("BBMgr_HiFFS_ADI")) {}
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return New<BBMgr_ADI_HiFFS>(p); }

  int Initialize() override;
  void BlockNumTranslate(uint32_t log, uint32_t* phys) override;
  uint32_t NumBlocksProgGet() override { return m_MapLogStartBlk + m_MapTableNumBlocks; }
  uint32_t NumBlocksReadGet() override { return NumBlocksProgGet(); }
  uint32_t NumWordsProgPerPageGet(uint32_t blk, uint32_t page) override;
  void PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t** ptr, ImagePageInfo& ipi) override;
  bool BadBlocksReadNotify() override;
  int NewImageDataNotify() override { return 0; }
  ~BBMgr_ADI_HiFFS() override;
  // True when a socket report answered 0.
  virtual bool BMPBufferGenerate();

  static constexpr uint32_t kBootBlocks = 8;
  uint32_t m_MapTableNumBlocks = 0;
  uint32_t m_BootCodeBlocks = 0;
  uint32_t m_MapEntries = 0;
  uint32_t m_Pool_StartBlk = 0;
  uint32_t m_MapLogStartBlk = 0;
  uint32_t m_MapPages = 0;  // per map block
  uint32_t* m_MapTable[MAX_SOCKET_NUM] = {};
  uint32_t* m_MapBlocks[MAX_SOCKET_NUM] = {};
  uint32_t m_BootBlockMap[MAX_SOCKET_NUM][kBootBlocks] = {};
  uint8_t* m_PageBuf[MAX_SOCKET_NUM] = {};
  uint8_t* m_BlankPage[MAX_SOCKET_NUM] = {};  // [0] only

 private:
  void ReleaseTables();
  bool m_served[MAX_SOCKET_NUM] = {};
};
