// Scheme 222 "Orvenik RBA style": a reserved block area (RBA) of
// "Orv: Number of Reserved blocks" at the top of the device; a socket's k-th
// listed bad block is replaced by block V - 1 - k (V = "Orv: Next Block of
// Reserved Area"), bad replacements chained through their own entries; a
// socket whose lowest replacement would land on a programmed block fails
// alone, and image data in the RBA refuses the job. Block
// 0 carries, per socket, a header of device facts in page 0 and the list of
// {bad block, replacement} entries in its table page (page 30 on 512-byte
// pages at byte 0, page 63 on 2,048-byte pages at byte 1,024), each with a
// check area in the spare (bbm/codec/ReservedAreaEcc.h OrvCheckArea). Words
// in the encoding of "Orv: Data Swap Mode" (bbm/format/RbaTablePage.h).
//
// Read-back (BBMARK_TABLE): the table page of each active socket gives its
// bad blocks when its check area stands; a socket whose page lacks it counts
// as unread, and the engine's rule for an unread table applies.
#pragma once
#include "bbm/BadBlockMgr.h"

class BBMgrOrvenikRBA : public BadBlockMgr {
 public:
  explicit BBMgrOrvenikRBA(const BB_SCHEME_PARAMS& p) : BadBlockMgr(p, BBM_SRC_FILE("BBMgr_Orvenik_RBA")) {}
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return New<BBMgrOrvenikRBA>(p); }
  ~BBMgrOrvenikRBA() override;

  int Initialize() override;
  void BlockNumTranslate(uint32_t log, uint32_t* phys) override { BlockNumTranslate(log, phys, 0); }
  virtual void BlockNumTranslate(uint32_t log, uint32_t* phys, uint32_t start);
  uint32_t NumBlocksProgGet() override;
  uint32_t NumBlocksReadGet() override { return NumBlocksProgGet(); }
  void PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t** ptr, ImagePageInfo& ipi) override;
  bool BadBlocksReadNotify() override;
  BBMARK_STYLE_E BB_QueryStyle() override { return BBMARK_TABLE; }
  int BB_InitialHandleBBMark() override;
  int BB_TableQueryPage(int index, int& blk, int& page) override;
  int BB_TableAnalyzeResult(int index, uint16_t** buffers) override;
  int BB_TableGetNumPages() override { return m_TablePageOffset != 0 ? 1 : 0; }
  int BB_GetBadBlockInfo(uint8_t* map) override;
  int ErrorBitsAllowedPerSector(int blk) override;
  int TotallyErrorBitsAllowedInBlock(int blk) override;

  // Entries the read-back scans (and so the most a socket may list).
  static constexpr uint32_t kReadEntries = 64;

  uint32_t m_NumReserved = 0;
  uint32_t m_NextReserved = 0;
  uint32_t m_DataSwapMode = 2;
  uint32_t m_MfrID = 0, m_DevID = 0;
  uint32_t m_TablePageOffset = 0;  // 0: no table on this page size
  uint32_t m_MaxErrBitsPerBlock = 0xFFFFFFFFu;
  uint32_t m_NoErrStart = 0, m_NoErrNum = 0;
  uint8_t* m_ReplBlk[MAX_SOCKET_NUM] = {};  // m_NumReserved u32 each
  uint8_t* m_HdrPage[MAX_SOCKET_NUM] = {};
  uint8_t* m_OutPage[MAX_SOCKET_NUM] = {};
  uint8_t* m_BadBlockInfo_p = nullptr;  // m_dev_blocks: bad-socket mask per block
  int32_t m_TableRead[MAX_SOCKET_NUM] = {-1, -1, -1, -1};

 private:
  uint32_t TablePage() const { return m_TablePageOffset / m_mainarea_sz_bytes; }
  // Byte of the table page where the entries and their sector start.
  uint32_t TableSectorAt() const { return m_mainarea_sz_bytes == 2048 ? 1024 : 0; }
  // Byte of a generated page's check area.
  uint32_t CheckAreaAt(uint32_t page) const;
  void BuildPage(uint32_t dut, uint32_t page);
  bool m_Built[MAX_SOCKET_NUM] = {};
  bool m_Failed[MAX_SOCKET_NUM] = {};  // failed at set-up: no block, no page
};
