// Scheme 232: the MediaTek ZPH layout read from the job image itself (the IM
// file). The image is a complete picture of the flash, spare bytes included;
// a descriptor at offset 0 names the boot entries, the code images (the CBR
// image first) and the FS images, and the control information lists the
// physical blocks the code images are laid on. Per socket the scheme places
// the boot entries on the first available blocks, the code images along the
// control information (the CBR image with spares behind it), the FS regions
// on their own block tables with bad homes replaced from their group's
// reserved entries, and logical block 0, the re-mark indicator, on the
// highest available block. Every page goes to the flash in the controller's
// sector form; the control pages and patched FS tables get a BCH-4 code per
// sector. With the scheme's own scan the indicator tells fresh parts from
// re-marked ones, whose bad blocks it then supplies.
#pragma once
#include "bbm/ffs/MtkCore.h"
#include "bbm/format/MtkImFile.h"
#include "bbm/partition/BBMgr_Qualcomm.h"

class BBMgr_MTK_ZPH_V310 : public BBMgr_Qualcomm {
 public:
  explicit BBMgr_MTK_ZPH_V310(const BB_SCHEME_PARAMS& p) : BBMgr_Qualcomm(p, BBM_SRC_FILE("BBMgr_MTK_ZPH_V310")) {}
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return New<BBMgr_MTK_ZPH_V310>(p); }
  ~BBMgr_MTK_ZPH_V310() override;

  using tImage = bbmformat::MtkImImage;
  // In pages: first page of the area, its end (last page or the first page
  // after it, as each map says) and the last page used.
  struct RemapArea {
    uint32_t startPage;
    uint32_t endPage;
    uint32_t lastPage;
  };

  int Initialize() override;
  void BlockNumTranslate(uint32_t log, uint32_t* phys) override;
  using BBMgr_Skip::BlockNumTranslate;
  uint32_t NumBlocksProgGet() override { return m_dev_blocks - m_blk_bad_max; }
  void PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t** ptr, ImagePageInfo& ipi) override;
  void NewDevicesNotify() override;
  bool BadBlocksReadNotify() override;
  BBMARK_STYLE_E BB_QueryStyle() override { return BBMARK_PAGECHECK; }
  int BB_InitialHandleBBMark() override;
  int BB_MarkQueryPage(int index, int blk, int& page, uint16_t* expected, uint16_t* masks) override;
  uint16_t BB_MarkAnalyzePageResult(int index, int blk, uint16_t* words) override;
  int BB_MarkGetNumPages(int) override { return 2; }
  int BB_GetBadBlockInfo(uint8_t* info) override;

  // Reads `size` bytes of the image from raw offset `offset`: main data only
  // (page by page) with skipSpare, each 16-bit unit exchanged on a 16-bit part
  // with swap16, each u32 then taken little-endian with swap32 (`words` host
  // values, when given). 553 for a read outside the device or a short one.
  bool GetImageData(uint64_t offset, uint8_t* buffer, uint32_t size, bool skipSpare, bool swap32, bool swap16,
                    uint32_t* words = nullptr);
  void DisableBlocks(uint32_t from, uint32_t to);
  void EnableBlocks(uint32_t from, uint32_t to);
  void InitCodeData(uint32_t count);
  // Whether a code image after image k holds blocks.
  bool FollowedInCode(uint32_t k) const;
  void InitFSData(uint32_t count);
  uint8_t MakeLastGoodBlockTable(uint32_t dut, uint32_t* map);
  uint8_t MakeBootRemapTable(uint32_t dut, uint32_t* map);
  uint8_t MakeCodeRemapTable(uint32_t dut, uint32_t* map);
  uint8_t MakeFSRemapTable(uint32_t dut, uint32_t* map);
  bool BadBlockOverNum(uint32_t dut, const tImage* entry);

  void MakeBRLYTPage(uint32_t page, uint32_t dut);
  void MakeCBRPage(uint32_t page, uint32_t dut);
  void MakeListPage(uint32_t page, uint32_t dut);
  void MakeSpacePage(uint32_t page, uint32_t dut);
  // 0 when entries were written into the work page, nonzero when the page carries none.
  uint8_t MakeMappingTablePage(uint32_t page, uint32_t dut, uint32_t image, uint32_t pageNo);
  void ConvertFormat(uint8_t* destination, const uint8_t* source) const;

  bbmformat::MtkImHeader m_imHeader{};
  tImage* mBootImage = nullptr;
  tImage* mImage = nullptr;
  uint32_t m_codeImageCnt = 0;
  uint32_t m_fsImageCnt = 0;
  uint32_t m_ctrlInfoSize = 0;
  uint32_t* m_ctrlInfo = nullptr;  // phyBlkIdx
  uint32_t m_normalCBRBlockCount = 0xFFFFFFFFu;
  int32_t m_uImageIdx = -1;
  // The regions of all FS images in order; m_fsRegionCnt per FS image.
  mtk::Fmd5Region* m_fsRegionHdr = nullptr;
  uint32_t* m_fsRegionCnt = nullptr;
  uint32_t m_fsRegionTotal = 0;
  uint32_t* m_fsRegionFirstPage = nullptr;  // per region: its first page in m_fsTablePages
  uint32_t m_fsTablePageTotal = 0;

  uint32_t* m_dwBlockMap[MAX_SOCKET_NUM]{};
  uint32_t* m_dwBlockIdx[MAX_SOCKET_NUM]{};
  uint8_t* m_pBlockUsed[MAX_SOCKET_NUM]{};
  RemapArea* m_bootRemap[MAX_SOCKET_NUM]{};
  RemapArea* m_codeRemap[MAX_SOCKET_NUM]{};
  uint32_t m_bootRegionStart[MAX_SOCKET_NUM]{};
  uint32_t m_bootRegionEnd[MAX_SOCKET_NUM]{};
  uint32_t m_lastBootIdx[MAX_SOCKET_NUM]{};
  uint32_t m_cbrIdx[MAX_SOCKET_NUM]{};
  uint32_t m_cbrLastIdx[MAX_SOCKET_NUM]{};
  uint8_t* m_fsTablePages[MAX_SOCKET_NUM]{};
  uint32_t* m_fsTableBytes[MAX_SOCKET_NUM]{};
  uint8_t* m_pPageBuf[MAX_SOCKET_NUM]{};
  uint8_t* m_pWorkPage = nullptr;

  // The re-mark indicator.
  static constexpr char REMARK_PATTERN[15] = "REMARKED BLOCK";
  static constexpr int BI_OFFSET[2] = {512, 512};
  uint16_t GOOD_BI[2] = {0xFFFF, 0x1234};
  char* m_remarkPattern = nullptr;  // this object's copy of the text
  uint32_t m_remarkLength = 0;
  uint8_t* m_biNotBlank = nullptr;
  uint8_t* m_biNotGood = nullptr;
  uint8_t m_bRemarkAbnormal = 0;

 private:
  uint64_t BlockRawBytes() const { return uint64_t{m_page_sz_bytes} * m_pages_per_blk; }
  uint64_t BlockDataBytes() const { return uint64_t{m_mainarea_sz_bytes} * m_pages_per_blk; }
  bool Usable(uint32_t dut, uint32_t phys) const { return phys < m_dev_blocks && m_pBlockUsed[dut][phys] == 0; }
  uint8_t NotEnough(uint32_t dut);
  void ReadDescriptor();
  void CheckEntries(const tImage* table, uint32_t count, const char* what) const;
  void ReadRemarkSettings();
  void PutField(uint32_t offset, uint32_t value);
  uint32_t GetField(uint32_t offset) const;
  void PutTableU16(uint8_t* pages, uint64_t at, uint16_t value) const;
  void Generate(uint32_t dut);
  void IndicatorPage(uint32_t page);
  uint32_t FindTableRegion(uint32_t blk) const;

  uint8_t* m_selected = nullptr;
  uint8_t* m_seen = nullptr;
  bool m_failed[MAX_SOCKET_NUM]{};
  bool m_stopAsked = false;  // the host stopped at the PROGRAM report of a mixed set
};
