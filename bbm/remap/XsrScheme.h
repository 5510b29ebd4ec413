// The slots every XSR pool scheme shares (bbm/remap/XsrPool.h for the pool, bbm/format/
// XsrPoolControlBlock.h for the pages): block translation over the pool, main plus
// spare words per page, the rebuild of the pool and page images after each scan, the
// composition page of every socket and the one 0xFF page. A scheme class adds its
// settings, its page images and the pages it serves (ServePage); a socket the pool
// does not serve gets no data from PageDataGet, for image pages too.
#pragma once
#include "bbm/BadBlockMgr.h"
#include "bbm/remap/XsrPool.h"

class XsrScheme : public BadBlockMgr {
 public:
  void BlockNumTranslate(uint32_t log, uint32_t* phys) override;
  void PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t** ptr, ImagePageInfo& ipi) final;
  uint32_t NumWordsProgPerPageGet(uint32_t, uint32_t) override { return m_page_size + m_spare_sz_words; }
  uint32_t NumWordsReadPerPageGet(uint32_t, uint32_t) override { return m_page_size + m_spare_sz_words; }
  // The framework's checks first; then PCBBufferGenerate.
  bool BadBlocksReadNotify() override;
  int NewImageDataNotify() override { return 0; }
  ~XsrScheme() override;
  virtual bool PCBBufferGenerate() = 0;
  // The pool of every socket (XsrPool.h CalculateReplacements); version 2.2 also
  // writes the first-blocks debug line.
  virtual bool CalculateReplacementBlks();

  uint8_t m_data_width = 0;
  xsr::XsrPool m_pool;
  uint32_t m_page_bytes = 0;
  uint32_t m_first_rba_size = 0;  // the first read of "RBA area: Number of blocks"
  uint8_t* m_compose[MAX_SOCKET_NUM] = {};
  uint8_t* m_blank[MAX_SOCKET_NUM] = {};  // [0] only: the 0xFF page of every socket

 protected:
  XsrScheme(const BB_SCHEME_PARAMS& p, const char* unitFile, xsr::Version v);
  virtual void ServePage(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t** ptr, ImagePageInfo& ipi) = 0;
  // Initialize's first reads: "Unlocked area: Start block", then "RBA area: Number of
  // blocks" setting the maximum of listed bad blocks; then BadBlockMgr::Initialize.
  int InitializePool();
  // Page bytes, and the composition pages and the 0xFF page.
  void AllocateComposition();
  // ServePage's common start: 40 for a block past NumBlocksProgGet or a page past
  // the block; a data block's image page (true). Otherwise *k is the system block.
  bool DataPage(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t** ptr, ImagePageInfo& ipi, uint32_t* k);
};
