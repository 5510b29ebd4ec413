// Scheme 277 "RBATRQ14": one copy of each socket's replacement table in page 0
// of block 0, its words little-endian and laid over 528-byte sectors (512 data
// bytes, 6 bytes 0xFF, 10 bytes Rs10Ecc sector code) that cover the whole
// page; every listed bad block below the reserved block area (RBA) replaced by
// a good RBA block from the top of the device down. Pages 1 and up of block 0
// carry a filler page in the same sectors.
//
//   logical 0              the table (physical 0 on every socket)
//   logical 1 .. 959       user blocks (bad blocks replaced)
//   physical 960 .. N - 1  RBA
#pragma once
#include "bbm/BadBlockMgr.h"
#include "bbm/remap/RbaCommon.h"

class BBMgrRBATRQ14 : public BadBlockMgr {
 public:
  explicit BBMgrRBATRQ14(const BB_SCHEME_PARAMS& p) : BadBlockMgr(p, BBM_SRC_FILE("BBMgr_RBA_TRQ14")) {}
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return New<BBMgrRBATRQ14>(p); }
  ~BBMgrRBATRQ14() override;

  int Initialize() override;
  void BlockNumTranslate(uint32_t log, uint32_t* phys) override;
  uint32_t NumBlocksProgGet() override { return m_usUBASize + 1; }
  uint32_t NumBlocksReadGet() override { return NumBlocksProgGet(); }
  void PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t** ptr, ImagePageInfo& ipi) override;
  bool BadBlocksReadNotify() override;

  // Replacements and maps of every socket; true: the host stopped.
  bool MapBlocks();
  void BMPBufferGenerate();
  // The code of one 528-byte sector: reads data bytes 0 .. 511 and spare
  // bytes 0 .. 5, writes spare bytes 6 .. 15.
  static void Calculate_ECC(uint8_t* data, uint8_t* spare);

  struct BadBlkInfo {
    uint32_t dwSignature;
    uint32_t dwBadBlkCnt;
    uint32_t dwReDirectBlkIdx;
  };

  uint32_t m_usBBTBlock = 0;
  uint32_t m_usUBAStart = 0;
  uint32_t m_usUBASize = 0;
  uint32_t m_usRBAStart = 0;
  uint32_t m_usRBASize = 0;
  BadBlkInfo m_stBadBlkInfo[MAX_SOCKET_NUM] = {};
  uint8_t* m_dwBlockMap[MAX_SOCKET_NUM] = {};  // m_dev_blocks u32 each
  uint8_t* m_pBBTPage[MAX_SOCKET_NUM] = {};
  uint8_t* m_PBankpage[MAX_SOCKET_NUM] = {};  // [0] only: the filler, shared by every socket

 private:
  uint32_t Sectors() const;
};
