// Scheme 33 "Samsung GBBM2": the image from the UBA start on, bad blocks of the
// locked and unlocked areas replaced per socket from the RBA at the end of the
// device, and the version 2 pool-control pages (bbm/format/XsrPoolControlBlock.h)
// in three system blocks, logical D (UPCB#1), D + 1 (UPCB#2), D + 2 (LPCB).
//
// Pages of a system block, 512 main words:
//   UPCB#1  pages 0-1 unlocked header, 2-3 0xFF, 4.. unlocked map
//   UPCB#2  0xFF
//   LPCB    pages 0-1 locked header, 2-3 the image's page, 4.. locked map
// 1,024 main words on a 16-bit part, four sectors and four spare segments:
//   UPCB#1  page 0 [header, header, FF, FF], page 1 [map, map, map header only x 2]
//   LPCB    page 0 the image's page with sectors and segments 0-1 the locked
//           header's, page 1 as UPCB#1's with the locked map
//   other pages 0xFF. Larger and smaller pages: 552.
#pragma once
#include "bbm/BadBlockMgr.h"
#include "bbm/remap/XsrPool.h"

class BBMgr_GBBM2 : public BadBlockMgr {
 public:
  explicit BBMgr_GBBM2(const BB_SCHEME_PARAMS& p)
      : BadBlockMgr(p, BBM_SRC_FILE("BBMgr_GBBM2")), m_data_width(p.data_width) {}
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return New<BBMgr_GBBM2>(p); }

  int Initialize() override;
  void BlockNumTranslate(uint32_t log, uint32_t* phys) override;
  uint32_t NumBlocksProgGet() override { return m_pool.dataBlocks + 3; }
  uint32_t NumBlocksReadGet() override { return m_pool.dataBlocks; }
  uint32_t NumWordsProgPerPageGet(uint32_t, uint32_t) override { return m_page_size + m_spare_sz_words; }
  uint32_t NumWordsReadPerPageGet(uint32_t, uint32_t) override { return m_page_size + m_spare_sz_words; }
  void PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t** ptr, ImagePageInfo& ipi) override;
  bool BadBlocksReadNotify() override;
  int NewImageDataNotify() override { return 0; }
  ~BBMgr_GBBM2() override;
  virtual bool PCBBufferGenerate();
  virtual bool CalculateReplacementBlks();

  uint8_t m_data_width = 0;
  xsr::XsrPool m_pool;
  uint32_t m_page_bytes = 0;
  uint8_t* m_unlocked_hdr[MAX_SOCKET_NUM] = {};
  uint8_t* m_locked_hdr[MAX_SOCKET_NUM] = {};
  uint8_t* m_unlocked_map[MAX_SOCKET_NUM] = {};
  uint8_t* m_locked_map[MAX_SOCKET_NUM] = {};
  uint8_t* m_compose[MAX_SOCKET_NUM] = {};
  uint8_t* m_blank[MAX_SOCKET_NUM] = {};  // [0] only: the 0xFF page of every socket

 private:
};
