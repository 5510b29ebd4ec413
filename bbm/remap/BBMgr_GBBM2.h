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
// Scheme 28 (bbm/remap/BBMgr_GBBM2_UPCB.h) is this pool with its own large pages.
#pragma once
#include "bbm/remap/XsrScheme.h"

class BBMgr_GBBM2 : public XsrScheme {
 public:
  explicit BBMgr_GBBM2(const BB_SCHEME_PARAMS& p)
      : BBMgr_GBBM2(p, BBM_SRC_FILE("BBMgr_GBBM2"), "BBMgr_GBBM2: dtor\n", false) {}
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return New<BBMgr_GBBM2>(p); }

  int Initialize() override;
  uint32_t NumBlocksProgGet() override { return m_pool.dataBlocks + 3; }
  uint32_t NumBlocksReadGet() override { return m_pool.dataBlocks; }
  void ServePage(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t** ptr, ImagePageInfo& ipi) override;
  ~BBMgr_GBBM2() override;
  bool PCBBufferGenerate() override;

  uint8_t* m_unlocked_hdr[MAX_SOCKET_NUM] = {};
  uint8_t* m_locked_hdr[MAX_SOCKET_NUM] = {};
  uint8_t* m_unlocked_map[MAX_SOCKET_NUM] = {};
  uint8_t* m_locked_map[MAX_SOCKET_NUM] = {};

 protected:
  // smallPageCodes: 512-word pages of a 16-bit part get the 8-bit spare with its code.
  BBMgr_GBBM2(const BB_SCHEME_PARAMS& p, const char* unitFile, const char* dtorText, bool smallPageCodes)
      : XsrScheme(p, unitFile, xsr::Version::kV2), m_dtor_text(dtorText), m_small_page_codes(smallPageCodes) {}
  // Initialize up to the area checks: settings, buffers and their lines.
  int ReadSettings();
  // The area checks, D and the system blocks selected in both host maps.
  void CheckAndSelect();

 private:
  const char* m_dtor_text;
  bool m_small_page_codes;
};
