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
#include "bbm/remap/RbaCommon.h"

class BBMgrRBATRQ14 : public rbacommon::TableScheme {
 public:
  explicit BBMgrRBATRQ14(const BB_SCHEME_PARAMS& p) : TableScheme(p, BBM_SRC_FILE("BBMgr_RBA_TRQ14"), 1) {}
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return New<BBMgrRBATRQ14>(p); }
  ~BBMgrRBATRQ14() override;

  int Initialize() override;
  void PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t** ptr, ImagePageInfo& ipi) override;
  bool BadBlocksReadNotify() override;
  bool MapBlocks() override;
  void BMPBufferGenerate() override;
  // The code of one 528-byte sector: reads data bytes 0 .. 511 and spare
  // bytes 0 .. 5, writes spare bytes 6 .. 15.
  static void Calculate_ECC(uint8_t* data, uint8_t* spare);

  uint8_t* m_PBankpage[MAX_SOCKET_NUM] = {};  // [0] only: the filler, shared by every socket

 private:
  uint32_t Sectors() const;
};
