// Scheme 285 "ST Skip Bad Blocks": skipping, and on every socket the ST boot
// loader's in-band table (bbm/format/StBbtInfoPage): a main copy in the
// socket's highest good block and a mirror in the next good block below,
// each with the encoded two-bit map in page 0 and the information page in
// the last page. The tables are logical blocks N - max (mirror) and
// N - max + 1 (main, pre-programmed). With "bad block detection" the scan
// reads the four top blocks back: parts that all carry a main table take
// their bad blocks from it; a mix of new and re-programmed parts fails the
// re-programmed ones with PROGRAM.
//
// Set-up checks beyond the Part's: the image and the program count must
// reach the table blocks (553); a socket with more than two bad blocks among
// the last four, or whose good blocks below its mirror cannot hold every
// selected block, is failed alone at set-up.
#pragma once
#include "bbm/BBMgr_Skip.h"

class BBMgr_ST_SKIP_BBT : public BBMgr_Skip {
 public:
  explicit BBMgr_ST_SKIP_BBT(const BB_SCHEME_PARAMS& p) : BBMgr_Skip(p, BBM_SRC_FILE("BBMgr_ST_SKIP_BBT")) {}
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return New<BBMgr_ST_SKIP_BBT>(p); }
  ~BBMgr_ST_SKIP_BBT() override;

  int Initialize() override;
  uint32_t NumBlocksProgGet() override;
  uint32_t NumBlocksReadGet() override { return NumBlocksProgGet(); }
  void PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t** ptr, ImagePageInfo& ipi) override;
  bool BadBlocksReadNotify() override;
  int GetNumBlocksPreProg() override { return 1; }
  int GetPreProgBlock(uint32_t index, uint32_t* phys) override;
  BBMARK_STYLE_E BB_QueryStyle() override { return BBMARK_TABLE; }
  int BB_InitialHandleBBMark() override;
  int BB_TableGetNumPages() override { return 8; }
  int BB_TableQueryPage(int index, int& blk, int& page) override;
  int BB_TableAnalyzeResult(int index, uint16_t** buffers) override;
  int BB_GetBadBlockInfo(uint8_t* map) override;
  using BBMgr_Skip::BlockNumTranslate;
  void BlockNumTranslate(uint32_t log, uint32_t* phys, uint32_t start) override;

  // A page the engine read (one 16-bit item per word): width 0 = the part's,
  // count 0 = the page's words; width 8 keeps each item's low byte, 16 both.
  void Flexmemcpy(uint8_t* dst, uint16_t* src, uint32_t count, uint8_t width);

  uint8_t* m_pReadBuf[MAX_SOCKET_NUM] = {};
  uint8_t* m_pTableInfo = nullptr;  // N bytes, bit i: socket i's table marks the block bad
  uint8_t m_TableFound[MAX_SOCKET_NUM] = {};
  uint8_t* m_pMirrorInfo = nullptr;
  uint8_t* m_pMainInfo = nullptr;
  uint8_t* m_pMapPage[MAX_SOCKET_NUM] = {};
  uint32_t m_MirrorLoc[MAX_SOCKET_NUM] = {};
  uint32_t m_MainLoc[MAX_SOCKET_NUM] = {};
  uint32_t m_MirrorBlock = 0;
  uint32_t m_MainBlock = 0;

 private:
  uint8_t* TakePage(uint16_t line);
  void MapBlocks();
};
