// Scheme 218 "MUROVAY": each socket's bad blocks replaced from a pool just
// below the device's last two blocks, and its BadBlockInfoPage
// (bbm/format/RbaTablePage.h, 16-bit entries) in page 0 of those two blocks,
// the first 512 main bytes coded by the complemented 3-byte Hamming code at
// spare bytes 6 .. 8. The image covers the whole device; pages 1 and up of
// the table blocks carry it.
//
//   logical 0 .. S        user blocks (S = N - R - 2, R = 20 per 1,024 blocks);
//                         bad blocks replaced, S itself deselected
//   physical S + 1 .. N - 3  the pool, handed out from the top, deselected
//                         (image data in S .. N - 3 refuses the job)
// A socket with a bad table block or short of pool blocks fails alone and
// gets no block at all.
//   logical N - 2, N - 1  the two table copies, on physical N - 2 and N - 1
#pragma once
#include "bbm/BadBlockMgr.h"
#include "bbm/remap/RbaCommon.h"

class BBMgrMUROVAY : public BadBlockMgr {
 public:
  explicit BBMgrMUROVAY(const BB_SCHEME_PARAMS& p) : BadBlockMgr(p, BBM_SRC_FILE("BBMgr_MurovayTelecom")) {}
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return New<BBMgrMUROVAY>(p); }
  ~BBMgrMUROVAY() override;

  int Initialize() override;
  void BlockNumTranslate(uint32_t log, uint32_t* phys) override;
  uint32_t NumBlocksProgGet() override { return m_dev_blocks; }
  uint32_t NumBlocksReadGet() override { return m_dev_blocks; }
  void PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t** ptr, ImagePageInfo& ipi) override;
  bool BadBlocksReadNotify() override;

  // Replacements, maps and table blocks of every socket; true: the host stopped.
  bool MapBlocks();
  void BMPBufferGenerate();

  struct BadBlkInfo {
    uint16_t wSignature;
    uint16_t dwBadBlkCnt;
  };
  static constexpr uint16_t kSignature = 0x817E;
  static constexpr uint32_t kCodeAt = 6;  // spare bytes of the first sector's code

  uint32_t m_usUBAStart = 0;
  uint32_t m_usRBAStart = 0;
  uint32_t m_usRBASize = 0;
  uint32_t m_usBBTBlock = 0;
  uint32_t m_usDupBBTBlock = 0;
  BadBlkInfo m_stBadBlkInfo[MAX_SOCKET_NUM] = {};
  uint8_t* m_dwBlockMap[MAX_SOCKET_NUM] = {};  // m_dev_blocks u32 each
  uint8_t* m_pBBTPage[MAX_SOCKET_NUM] = {};
};
