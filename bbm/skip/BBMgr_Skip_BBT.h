// Scheme 247 "Skip BBT": plain skipping, with logical block 0 replaced on
// every socket by its translation table: entry k (u16 big-endian) = the
// socket's physical block of logical block k, for k = 0 .. c - 1 with
// c = N - max, E = main bytes / 2 entries per page:
//   page p < c / E    entries p E .. p E + E - 1, spare 0xFF;
//   page c / E        the next c mod E - cnt entries (cnt = the socket's
//                     listed bad blocks), then 0xFF;
//   later pages       0xFF, from a blank page of the scheme's own.
// "Special partition end block" (default N) deselects that block .. N - 1
// for programming. A geometry whose map leaves block 0, or where a socket's
// listed count could reach c mod E, is refused with 553.
#pragma once
#include "bbm/BBMgr_Skip.h"

class BBMgr_Skip_BBT : public BBMgr_Skip {
 public:
  explicit BBMgr_Skip_BBT(const BB_SCHEME_PARAMS& p) : BBMgr_Skip(p, BBM_SRC_FILE("BBMgr_Skip_BBT")) {}
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return New<BBMgr_Skip_BBT>(p); }
  ~BBMgr_Skip_BBT() override;

  int Initialize() override;
  void PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t** ptr, ImagePageInfo& ipi) override;
  bool BadBlocksReadNotify() override;

  uint32_t m_TableLen = 0;                 // c
  uint16_t m_SpecialEnd = 0;               // first block left unprogrammed
  uint8_t* m_pTable[MAX_SOCKET_NUM] = {};  // 2c + 2 bytes each
  uint8_t* m_pPage[MAX_SOCKET_NUM] = {};   // each socket's table pages, built at the scan
  uint8_t* m_pBlank[MAX_SOCKET_NUM] = {};  // [0]: the erased pages after the table

 private:
  uint32_t EntriesPerPage() const { return m_mainarea_sz_bytes / 2; }
};
