// Scheme 16 "Samsung Windows CE style", for 16-bit parts: the image shifted by one page
// (flash page p of block b holds image page b x pages + p + 1) and, per socket, a
// replacement table in the highest good block on logical block T = device blocks - max
// - 1: page 0 the image's first page, pages 1 .. the BBFI slot stream (slot 0 the blocks
// used, slot 1 + j block j's replacement or 0xFFFF, least significant byte first;
// per page the main area's slots, then the spare: the image's first page's spare with
// the page's make_ecc_512 code at bytes 8..10 once its main area is full). Replacements
// come from the top down below the table block, out of the top max + 1 blocks.
#pragma once
#include "bbm/BadBlockMgr.h"

class BBMgr_SamMS : public BadBlockMgr {
 public:
  explicit BBMgr_SamMS(const BB_SCHEME_PARAMS& p) : BadBlockMgr(p, BBM_SRC_FILE("BBMgr_SamMS")) {}
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return New<BBMgr_SamMS>(p); }

  int Initialize() override;
  bool BadBlocksReadNotify() override;
  void BlockNumTranslate(uint32_t log, uint32_t* phys) override;
  uint32_t NumBlocksProgGet() override;
  uint32_t NumBlocksReadGet() override { return NumBlocksProgGet(); }
  void PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t** ptr, ImagePageInfo& ipi) override;
  ~BBMgr_SamMS() override;

  uint32_t m_TableBlk[MAX_SOCKET_NUM] = {};
  uint32_t m_UsedCount[MAX_SOCKET_NUM] = {};
  uint8_t* m_BBFI[MAX_SOCKET_NUM] = {};
  uint8_t* m_FirstPage[MAX_SOCKET_NUM] = {};      // [0] only
  uint8_t* m_NextPage[MAX_SOCKET_NUM] = {};       // [0] only
  uint8_t* m_SpareTemplate[MAX_SOCKET_NUM] = {};  // [0] only

 private:
  uint32_t TableLog() const { return m_dev_blocks - m_blk_bad_max - 1; }  // T
  // Slot s of DUT `dut`'s stream.
  uint8_t* Slot(uint32_t dut, uint32_t s) const;
  bool m_served[MAX_SOCKET_NUM] = {};
};
