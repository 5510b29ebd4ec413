// Scheme 238 "MTK Android Nand Writer 6516": skipping, and in physical block
// N - 1 of every socket (logical block min(image, N - max), the marker
// block) a block the target's NAND driver recognises:
//   pages 0, 1, ppb - 4, ppb - 2: MARK ("RE-MARK BAD BLOCK MECHANISM IS
//     ENABLED!!" and its 0x00) at byte 0, 0x00 at byte 2 (main / 2 + mark
//     position), 0xFF elsewhere; on a 16-bit part the first 42 bytes swapped
//     in pairs;
//   page ppb - 1: the socket's bad blocks, u32 big-endian from byte 0, then
//     0x00 (cleared for each device set);
//   other pages 0xFF.
// Every page comes from the scheme's own buffers, never the host's window.
// "BB: mark position" (16-bit units after the main area; absent or
// 0x0FFFFFFF: 24) must lie inside the spare area (553). The part's image
// blocks must reach the marker block (553; a data file that ends before it
// is no reason: the host holds the whole image). A socket whose block N - 1 is bad, or whose good
// blocks below it cannot hold every selected block, is failed at set-up.
// Erase goes through the engine's bad-block-aware erase.
#pragma once
#include "bbm/BBMgr_Skip.h"

class BBMgr_MTK6516 : public BBMgr_Skip {
 public:
  static constexpr uint32_t kMarkBytes = 41;  // with its 0x00
  static const char MARK[kMarkBytes];

  explicit BBMgr_MTK6516(const BB_SCHEME_PARAMS& p) : BBMgr_Skip(p, BBM_SRC_FILE("BBMgr_MTK_Android_NAND_6516")) {}
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return New<BBMgr_MTK6516>(p); }
  ~BBMgr_MTK6516() override;

  int Initialize() override;
  uint32_t NumBlocksProgGet() override;
  uint32_t NumBlocksReadGet() override { return NumBlocksProgGet(); }
  void PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t** ptr, ImagePageInfo& ipi) override;
  bool BadBlocksReadNotify() override;
  int NeedBBMStyleErase() override { return 1; }
  using BBMgr_Skip::BlockNumTranslate;
  void BlockNumTranslate(uint32_t log, uint32_t* phys, uint32_t start) override;
  // Swaps bytes in pairs over `count` bytes, a pair at a time (41 touches 42).
  virtual void SwapBuff(uint8_t* buffer, uint32_t count);

  uint16_t m_MarkBlock = 0;
  uint8_t m_TableReady = 0;
  uint32_t m_MarkPosition = 24;
  uint8_t* m_pListPage[MAX_SOCKET_NUM] = {};
  uint8_t* m_pPages[MAX_SOCKET_NUM] = {};  // [0]: the marker page, [1]: a blank page

 private:
  bool IsMarkerPage(uint32_t page) const {
    return page == 0 || page == 1 || page + 4 == m_pages_per_blk || page + 2 == m_pages_per_blk;
  }
};
