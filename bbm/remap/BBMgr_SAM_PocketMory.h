// Scheme 111 "Samsung PocketMory Filesystem": seven partitions by block numbers, in one
// bank. Most blocks keep their numbers; the system area takes its first good block,
// partition 3 is packed with pairs of good blocks, bad blocks of partitions 4 and 7 take
// free blocks of the pool (partition 6). Per socket a VFL context record
// (bbm/format/PocketMoryVFLCxt.h) lists the bad blocks and replacements; it goes to
// page 0 of the chosen context block (partition 5), the TOC status to page 126 of
// block 0. The gaps between the partitions' data and the pool are not programmed, nor
// is an all-0xFF image page.
#pragma once
#include "bbm/BadBlockMgr.h"
#include "bbm/format/PocketMoryVFLCxt.h"

class BBMgr_SAMSUNG_Pocketmory : public BadBlockMgr {
 public:
  static constexpr uint32_t kParts = 7;

  explicit BBMgr_SAMSUNG_Pocketmory(const BB_SCHEME_PARAMS& p) : BadBlockMgr(p, BBM_SRC_FILE("BBMgr_SAM_PocketMory")) {}
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return New<BBMgr_SAMSUNG_Pocketmory>(p); }

  int Initialize() override;
  void BlockNumTranslate(uint32_t log, uint32_t* phys) override;
  uint32_t NumBlocksProgGet() override { return m_img_blocks; }
  uint32_t NumBlocksReadGet() override { return m_img_blocks; }
  void PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t** ptr, ImagePageInfo& ipi) override;
  bool BadBlocksReadNotify() override;
  ~BBMgr_SAMSUNG_Pocketmory() override;

  // True when a socket report was answered 0.
  bool MapBlocks();
  void MakeVFLCxtLs();
  // Nonzero when `blk` is not listed bad on DUT `dut`.
  int CheckInitialBad(uint32_t blk, uint32_t dut) const { return IsListedBad(dut, blk) ? 0 : 1; }

  uint32_t m_dwPartStart[kParts] = {};
  uint32_t m_dwPartEnd[kParts] = {};
  uint32_t m_dwPartLength[kParts] = {};
  uint32_t m_dwPartOption[kParts] = {};
  uint32_t m_dwPad[kParts] = {};
  uint32_t m_dwTotBankNum = 1;
  uint32_t m_dwBankLogStart[4] = {};
  uint32_t m_dwBankPhyStart[4] = {};
  uint32_t m_dwPlanes = 1;  // the plane factor A
  uint32_t* m_pdwBlockMap[MAX_SOCKET_NUM] = {};
  bbmformat::PocketMoryVFLCxt m_VFLCxt[MAX_SOCKET_NUM];  // bank 0's
  uint8_t* m_pPageBuf[MAX_SOCKET_NUM] = {};

 private:
  // Partition n (1 .. 7).
  uint32_t S(uint32_t n) const { return m_dwPartStart[n - 1]; }
  uint32_t E(uint32_t n) const { return m_dwPartEnd[n - 1]; }
  uint32_t L(uint32_t n) const { return m_dwPartLength[n - 1]; }
  // Fails DUT i alone: no block anywhere; true when the report was answered 0.
  bool Drop(uint32_t i);
  void Replace(uint32_t i, uint32_t first, uint32_t length);
  bool m_served[MAX_SOCKET_NUM] = {};
};
