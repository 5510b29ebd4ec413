// Scheme 177 "Skip_MX51": the 4 KiB-page relative of scheme 134. Four
// per-socket copies of the configuration image (4 raw pages of 538-byte
// chunks) in the four highest good blocks, patched (reserve pointer, count,
// region blocks and fixed fields) and chunks 0-1 re-sealed with the i.MX51
// 8-error BCH code; page 0 of the image block the region table names last
// ("BADT") carries the socket's bad-block list. Parts with 4,096 + 224-byte
// pages only: on any other part Initialize stops the job with error 40.
#pragma once
#include <cstdint>

#include "bbm/skip/ConfigImageSkip.h"

class BBMgr_Skip_MX51 : public ConfigImageSkip {
 public:
  static constexpr uint32_t kChunkBytes = 538;
  static constexpr uint32_t kConfigPages = 4;
  static constexpr uint32_t kMarkCodes = 200;

  explicit BBMgr_Skip_MX51(const BB_SCHEME_PARAMS& p);
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return New<BBMgr_Skip_MX51>(p); }
  ~BBMgr_Skip_MX51() override;

  int Initialize() override;
  void PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t** ptr, ImagePageInfo& ipi) override;
  bool BadBlocksReadNotify() override;
  int HasSpecialBBmark() override { return 1; }
  SpecialBBmark* GetSpecialBBmark() override { return m_pSpecialBBmark; }

  // Logical block whose page 0 carries the bad-block page; kNoBlock: none.
  uint32_t m_bbt_block = kNoBlock;
  uint8_t* m_pPage[MAX_SOCKET_NUM] = {};      // one full page each
  SpecialBBmark* m_pSpecialBBmark = nullptr;  // kMarkCodes entries, host memory
};
