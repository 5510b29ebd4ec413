// Scheme 184: the generic sixteen-partition scheme (116) with a Linux MTD bad-block
// table for the boot loader's i.MX NFC driver in page 0 of blocks N - 1 ("Bbt0") and
// N - 2 ("1tbB"): the page is built main-then-spare (map in the main area, pattern at
// spare byte 0, each 512-byte quarter's NFC Reed-Solomon code over the quarter and its
// first 7 spare bytes in spare bytes 16i + 7 .. 16i + 15), then interleaved into four
// 528-byte sectors. Pages 1 .. of the table blocks are erased. A block is bad on a
// socket when page 0 reads non-0xFF at bytes 512, 517 and 2048 together.
//
// Only 2,048 + 64-byte pages of 8-bit parts; no used partition may reach the table blocks N - 2, N - 1.
#pragma once
#include "bbm/partition/BBMgr_GenericMPF.h"

class BBMgr_MPF_Uboot : public BBMgr_GenericMPF {
 public:
  static constexpr uint32_t kMainBytes = 2048;
  static constexpr uint32_t kSpareBytes = 64;

  explicit BBMgr_MPF_Uboot(const BB_SCHEME_PARAMS& p, const char* unitFile = BBM_SRC_FILE("BBMgr_MPF_Uboot"));
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return New<BBMgr_MPF_Uboot>(p); }

  int Initialize() override;
  void BlockNumTranslate(uint32_t log, uint32_t* phys) override;
  using BBMgr_Skip::BlockNumTranslate;
  void PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t** ptr, ImagePageInfo& ipi) override;
  bool BadBlocksReadNotify() override;
  BBMARK_STYLE_E BB_QueryStyle() override;
  int BB_InitialHandleBBMark() override;
  int BB_MarkQueryPage(int index, int blk, int& page, uint16_t* expected, uint16_t* masks) override;
  uint16_t BB_MarkAnalyzePageResult(int index, int blk, uint16_t* words) override;
  int BB_MarkGetNumPages(int blk) override;
  int BB_GetBadBlockInfo(uint8_t* map) override;
  ~BBMgr_MPF_Uboot() override;

  void GetBlankPage(DATA_MODE_E& mode, uint8_t** ptr);
  void GetBBTable(int type, DATA_MODE_E& mode, uint8_t** ptr);
  // type 1: main ("Bbt0"), 2: mirror ("1tbB"), other: no pattern.
  void GenerateBBTable(int type, uint8_t* page, const BadBlkTable* list, int count);
  void InsertECCInPage(uint8_t* page);
  void PopulateSubPageBuffer(int i, const uint8_t* page, uint8_t* sub);
  void CopyECCToPageBuffer(int i, uint8_t* page, const uint8_t* parity);
  void RearrangePageBuffer(uint8_t* page);

  uint8_t* m_pBlankPage;
  uint8_t** m_ppTablePage;
  uint16_t* m_pMarkData;
  uint16_t* m_pMarkMask;
  uint8_t* m_pBadInfo;
};
