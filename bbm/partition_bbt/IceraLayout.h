// The Icera boot layout of schemes 152 and 240: HC header blocks from block 0
// (identity; page 0 the header, page 1 the socket's bad-block bitmap, both
// sealed with the layout's chunk code, bbm/format/IceraHeaderBlock.h), the
// boot-code copies skipped from HC with the rest of the boot area spare, and
// up to five file-system partitions skipped inside their bounds; the bitmap
// pages are the scheme's table when the engine reads tables instead of marks.
// A unit gives its file, its class name for the debug texts and its code.
#pragma once
#include <cstdint>

#include "bbm/BadBlockMgr.h"
#include "bbm/format/IceraHeaderBlock.h"

namespace icera {

struct IceraPolicy {
  const char* file;
  const char* name;  // class name of the debug texts
  bbmformat::IceraCode code;
};

}  // namespace icera

class IceraLayout : public BadBlockMgr {
 public:
  IceraLayout(const BB_SCHEME_PARAMS& p, const icera::IceraPolicy& policy);

  int Initialize() override;
  void BlockNumTranslate(uint32_t log, uint32_t* phys) override;
  uint32_t NumBlocksProgGet() override;
  uint32_t NumBlocksReadGet() override;
  void PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t** ptr, ImagePageInfo& ipi) override;
  bool BadBlocksReadNotify() override;
  int BBMDisturbBlankCheck() override { return m_dwMaxBBallowedWithinHeaderArea != 0 ? 1 : 0; }
  BBMARK_STYLE_E BB_QueryStyle() override { return BBMARK_TABLE; }
  int BB_InitialHandleBBMark() override;
  int BB_TableQueryPage(int index, int& blk, int& page) override;
  int BB_TableAnalyzeResult(int index, uint16_t** buffers) override;
  int BB_TableGetNumPages() override { return static_cast<int>(m_dwNumHeaderCpy); }
  int BB_GetBadBlockInfo(uint8_t* map) override;
  ~IceraLayout() override;

  static uint32_t CalculateChecksumI4(const uint8_t* data, uint32_t length);
  // Index of the first used partition holding `block` in its data, else -1.
  int FindFSPartition(uint32_t block) const;

  static constexpr uint32_t kParts = 5;

  uint32_t m_area_words[4] = {};
  int32_t m_last_table_page = -1;
  uint8_t* m_BadBlockInfo_p = nullptr;
  uint32_t m_dwNumHeaderCpy = 4;
  uint32_t m_dwMaxBBallowedWithinHeaderArea = 0;
  uint32_t m_dwBootCodeBlocks = 1;
  uint32_t m_dwBootCodeCopies = 4;
  uint32_t m_dwImageFSStartBlock = 16;
  uint32_t m_dwFSPartStart[kParts] = {};
  uint32_t m_dwFSPartDataBlocks[kParts] = {};
  uint32_t m_dwFSPartBBMax[kParts] = {};
  uint32_t m_dwBootAreaBBMax = 0;
  uint8_t* m_header_page_p[MAX_SOCKET_NUM] = {};
  uint8_t* m_bitmap_page_p[MAX_SOCKET_NUM] = {};
  uint8_t* m_out_page_p[MAX_SOCKET_NUM] = {};

 private:
  bool Used(uint32_t p) const;
  // A header page of DUT i in byte order: built into `page`, sealed into its output buffer.
  void Finish(uint32_t i, const uint8_t* page);

  const icera::IceraPolicy& m_policy;
  uint32_t m_prog_blocks = 0;      // P, fixed by Initialize
  uint8_t* m_scratch_p = nullptr;  // one page: the recomputed copy of a read page
};
