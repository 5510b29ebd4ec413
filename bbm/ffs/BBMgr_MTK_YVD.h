// Scheme 148 "YVD NAND Training": the image covers the device; its top
// T + 2 blocks ("Bad Block Table Size" T) are a pool whose two highest good
// blocks per socket carry the image's last two blocks with generated pages,
// the blocks below them replacing the socket's bad user blocks, counted up
// from the pool's start. Generated pages of both table blocks (each with the
// MtkYvdSpareEcc code, bbm/codec/MtkYvdSpareEcc.h, on large pages):
//   page 0      main bytes 12-13: the next free pool block (u16 LE)
//   page 3      the first M bytes ("Bit Mask Table Size"): bit (b & 7) of byte
//               b / 8 clear for each bad block b below the pool
//   page 4 + k  bytes k*H .. of the T-byte table (H: half the main area): the
//               bad blocks below the pool in list order (u16 LE), FF after
// Bad pool blocks are their own replacements and in neither table. A socket
// whose bad blocks the table, the mask or the pool cannot hold fails alone.
#pragma once
#include <cstdint>

#include "bbm/BadBlockMgr.h"

class BBMgr_MTK_YVD : public BadBlockMgr {
 public:
  explicit BBMgr_MTK_YVD(const BB_SCHEME_PARAMS& p) : BadBlockMgr(p, BBM_SRC_FILE("BBMgr_MTK_YVD")) {}
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return New<BBMgr_MTK_YVD>(p); }
  ~BBMgr_MTK_YVD() override;

  int Initialize() override;
  void BlockNumTranslate(uint32_t log, uint32_t* phys) override;
  uint32_t NumBlocksProgGet() override { return m_dev_blocks; }
  uint32_t NumBlocksReadGet() override { return m_dev_blocks; }
  uint32_t NumWordsProgPerPageGet(uint32_t blk, uint32_t page) override;
  uint32_t NumWordsReadPerPageGet(uint32_t blk, uint32_t page) override;
  void PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t** ptr, ImagePageInfo& ipi) override;
  bool BadBlocksReadNotify() override;
  int NewImageDataNotify() override { return 0; }

  // Replacements, table blocks and tables of every socket; true when a
  // socket was failed and the host answered 0.
  virtual bool CalculateReplacementBlks();

  uint16_t m_usBBTSize = 0;      // T
  uint16_t m_usBitMaskSize = 0;  // M
  uint32_t m_dwRbaStart = 0;
  uint32_t m_dwRbaSize = 0;
  uint32_t m_dwEffectiveBlocks = 0;
  uint8_t* m_pbBadBlkTable[MAX_SOCKET_NUM] = {};
  uint8_t* m_pbBitMaskTable[MAX_SOCKET_NUM] = {};
  uint8_t* m_pPageBuf[MAX_SOCKET_NUM] = {};
  uint32_t m_dwNextReplBlk[MAX_SOCKET_NUM] = {};
  uint32_t m_dwTableBlk[MAX_SOCKET_NUM][2] = {};

 private:
  bool m_served[MAX_SOCKET_NUM] = {};
};
