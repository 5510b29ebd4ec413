// Scheme 166 "Skip HCC EFFS": plain skipping; the last page of logical block
// 0 (each socket's first good block) holds the socket's bad-block page as
// its flash file system reads it (main bytes M, here 2,048):
//   0-3 42 23 1A BB; 4-7 codec::ShiftCheck32 of bytes 8 .. M - 1; 8-9 the
//   count, then each bad block, u16 little-endian; 0xFF to M - 1;
//   spare 0-3 0xFF; spare 4-7 codec::BitPositionCode32 of bytes 0 .. M - 1;
//   spare 8-11 53 74 98 78; 0xFF to the end. Values least significant
//   byte first.
#pragma once
#include "bbm/BBMgr_Skip.h"

class BBMgr_Skip_HCC_EFFS : public BBMgr_Skip {
 public:
  explicit BBMgr_Skip_HCC_EFFS(const BB_SCHEME_PARAMS& p) : BBMgr_Skip(p, BBM_SRC_FILE("BBMgr_Skip_HCC_EFFS")) {}
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return New<BBMgr_Skip_HCC_EFFS>(p); }
  ~BBMgr_Skip_HCC_EFFS() override;

  int Initialize() override;
  void PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t** ptr, ImagePageInfo& ipi) override;
  bool BadBlocksReadNotify() override;

  // The position code of `length` bytes, least significant byte first.
  static void CalculateECC_SpareArea(uint8_t* out, const uint8_t* data, uint32_t length);

  uint32_t m_PageSize = 0;                // bytes, main and spare
  uint8_t* m_pPage[MAX_SOCKET_NUM] = {};  // each socket's bad-block page
};
