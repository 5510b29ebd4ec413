// Scheme 275 "RBATRQ25": the image in the user block area (UBA) from block 0,
// two copies of each socket's replacement table (bbm/format/RbaTablePage.h,
// big-endian) in page 0 of two good blocks of an eight-block window above it,
// and every listed bad block below the reserved block area (RBA) replaced by
// a good RBA block from the top of the device down. Generated pages carry the
// BrcmBch4 spare code; the other pages of the table blocks are a filler page.
//
//   logical 0 .. 1975        UBA (bad blocks replaced)
//   logical 1976, 1977       table copies 1 and 2 (the window's lowest and
//                            highest good blocks, 1976 .. 1983)
//   physical 1984 .. N - 1   RBA
//
// BBMgrRBATRQ22 (280) is the same with a 3,952-block UBA and a sixteen-block
// window.
#pragma once
#include "bbm/remap/RbaCommon.h"

class BBMgrRBATRQ25 : public rbacommon::TableScheme {
 public:
  explicit BBMgrRBATRQ25(const BB_SCHEME_PARAMS& p, const char* unitFile = BBM_SRC_FILE("BBMgr_RBA_TRQ25"))
      : TableScheme(p, unitFile, 2) {}
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return New<BBMgrRBATRQ25>(p); }
  ~BBMgrRBATRQ25() override;

  int Initialize() override;
  void PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t** ptr, ImagePageInfo& ipi) override;
  bool MapBlocks() override;
  void BMPBufferGenerate() override;

  uint8_t* m_pBBTFillPage[MAX_SOCKET_NUM] = {};  // [0] only: shared by every socket

 protected:
  // Initialize on the layout of the class: the UBA's blocks and the first RBA block.
  int InitializeLayout(uint32_t ubaSize, uint32_t rbaStart);

 private:
  uint32_t* Map(uint32_t dut) const { return rbacommon::MapOf(m_dwBlockMap[dut]); }
};
