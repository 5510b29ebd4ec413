// Scheme 305 "Skip BBT With 7ByteECC": the skip rule, with the boot loader's
// records in the first four logical blocks patched per socket: every page of
// logical blocks 0 and 1 points at the socket's physical places of logical
// blocks 1, 2 and 3 (bytes 514-518), page 0 of logical blocks 2 and 3 lists
// the socket's bad blocks (u16 LE from byte 0, then from byte 528) and the
// other list copy's block (514); each 520-byte record re-sealed with the
// 7-byte BCH-4 code (ecc_caculator). With "bad block detection" the scan
// reads the lists back instead of the factory marks. 8-bit 2,048 + 64-byte
// parts only.
#pragma once
#include <cstdint>

#include "bbm/BBMgr_Skip.h"

class BBMgr_SkipWithBBT7ByteECC : public BBMgr_Skip {
 public:
  static constexpr uint32_t kListHalf = 256;  // entries before the jump to byte 528
  static constexpr uint32_t kListMax = 2 * kListHalf;

  explicit BBMgr_SkipWithBBT7ByteECC(const BB_SCHEME_PARAMS& p);
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return New<BBMgr_SkipWithBBT7ByteECC>(p); }
  ~BBMgr_SkipWithBBT7ByteECC() override;

  int Initialize() override;
  using BBMgr_Skip::BlockNumTranslate;
  void BlockNumTranslate(uint32_t log, uint32_t* phys) override { BlockNumTranslate_Skip(log, phys, 0); }
  uint32_t NumBlocksProgGet() override { return m_dev_blocks; }
  // A read covers the logical blocks the skip places on any socket within
  // the bad-block limit, not the device's count, whose top blocks no socket
  // with a bad block can translate (error 40 would end every such read).
  uint32_t NumBlocksReadGet() override { return BBMgr_Skip::NumBlocksProgGet(); }
  void PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t** ptr, ImagePageInfo& ipi) override;
  bool BadBlocksReadNotify() override;
  BBMARK_STYLE_E BB_QueryStyle() override { return BBMARK_TABLE; }
  int BB_TableGetNumPages() override { return 5; }
  int BB_TableQueryPage(int index, int& blk, int& page) override;
  int BB_TableAnalyzeResult(int index, uint16_t** buffers) override;
  int BB_GetBadBlockInfo(uint8_t* info) override;

  // Block 0 or 1: every socket's boot page; 1 (per socket).
  int CreateBootPage(uint32_t block, uint32_t page, uint8_t** data);
  // Block 2 or 3: page 0 every socket's list page (1, per socket), other pages 0.
  int CreateBBTablePage(uint32_t block, uint32_t page, uint8_t** data);

  uint8_t* m_pPage[MAX_SOCKET_NUM] = {};  // one page each
  uint8_t* m_pRead[MAX_SOCKET_NUM] = {};  // two pages' worth each
  uint8_t* m_pTableInfo = nullptr;        // N bytes: bit i = socket i's list names the block
  uint8_t m_found[MAX_SOCKET_NUM] = {};
  uint8_t m_found_mask = 0;
  uint16_t m_list_block[MAX_SOCKET_NUM] = {2, 2, 2, 2};
};
