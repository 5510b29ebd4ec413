#include "bbm/skip/BBMgr_ReadBack.h"

#include <algorithm>
#include <cstdio>

#include "AlgImagePaging.h"
#include "bbm/core/MarkTable.h"
#include "bbm/core/SkipScheme.h"

namespace {

const char* const kFile = BBM_SRC_FILE("BBMgr_ReadBack");

using platform::kernel::DebugPrintf;

}  // namespace

BBMgr_ReadBack::BBMgr_ReadBack(const BB_SCHEME_PARAMS& p) : BadBlockMgr(p, kFile) {}

BadBlockMgr* BBMgr_ReadBack::Construct(BB_SCHEME_PARAMS* p) { return New<BBMgr_ReadBack>(p); }

BBMgr_ReadBack::~BBMgr_ReadBack() {
  DebugPrintf("BBMgr_ReadBack: dtor\n");
  bbmcore::MarkTableFree(m_flashapi_p, m_pSpecialBBmark);
}

int BBMgr_ReadBack::Initialize() {
  FlashProgAPI* api = m_flashapi_p;
  api->EventLogPost("BBMgr_ReadBack::Initialize()\n");
  api->EventLogPost("\n!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!\n");
  api->EventLogPost("This BBM can only be used for 'Load Master' or 'Read Job'\n");
  api->EventLogPost("If you machine get dead while read or verify, Please ask Korvalen Algo Engineer\n");
  api->EventLogPost(
      "wether the algo had handled the NULL return of data_p of PageDataGet() and PageDataGetRead() properly\n");
  api->EventLogPost("\nAnd, it's prefered to close the 'partial download' feature\n");
  api->EventLogPost("!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!\n\n");

  const int r = BadBlockMgr::Initialize();
  m_bReadBadBlocks = 0;
  m_bMoveReadBlocks = 0;
  m_ReadFrom = 0;
  m_ReadTotal = std::min(m_dev_blocks, m_img_blocks);
  m_bDefaultMark = 1;

  uint32_t v = 0;
  if (api->SFValueGet("BBM RB: Read Bad Blocks", &v)) m_bReadBadBlocks = v != 0;
  if (api->SFValueGet("BBM RB: Move Read Blocks", &v)) m_bMoveReadBlocks = v != 0;
  if (api->SFValueGet("BBM RB: Read Chip Blocks From", &v)) {
    m_ReadFrom = v < (m_bMoveReadBlocks ? m_dev_blocks : m_ReadTotal) ? v : 0;
  }
  const bool haveTotal = api->SFValueGet("BBM RB: Total Read Blocks", &v);
  if (m_bMoveReadBlocks) {
    // Without a usable total the range runs to the device's end: never
    // past it, which would translate to blocks the part does not have.
    if (haveTotal && v != 0 && v <= m_img_blocks && uint64_t{v} + m_ReadFrom <= m_dev_blocks) {
      m_ReadTotal = v;
    } else {
      m_ReadTotal = m_dev_blocks - m_ReadFrom;
    }
    m_ReadTotal = std::min(m_ReadTotal, m_img_blocks);
  } else if (haveTotal) {
    if (v == 0 || m_ReadTotal < uint64_t{v} + m_ReadFrom) {
      m_ReadTotal -= m_ReadFrom;
    } else {
      m_ReadTotal = v;
    }
  }

  uint32_t style = 0;
  if (api->SFValueGet("BBM RB: BB Mark Style", &style)) {
    m_bDefaultMark = style == 0;
    if (style != 0) {
      // 15 would end the table at once and pass every block.
      if (style > BBMARK_CODE_HIGH_REQ) {
        ErrorF(TC_JOB_SETUP, __LINE__, "'BBM RB: BB Mark Style' has bad value");
        return 1;
      }
      uint32_t loc = 0;
      if (!api->SFValueGet("BBM RB: BB Mark Location", &loc)) {
        ErrorF(TC_JOB_SETUP, __LINE__, "'BBM RB: BB Mark Location' missed");
        return 1;
      }
      if (loc >= m_spare_sz_words) {
        ErrorF(TC_JOB_SETUP, __LINE__, "'BBM RB: BB Mark Location' has bad value");
        return 1;
      }
      if (m_pSpecialBBmark == nullptr) {
        m_pSpecialBBmark = bbmcore::MarkTableNew(api, m_spare_sz_words + 10, loc + 1);
      }
      bbmcore::MarkTablePut(api, m_pSpecialBBmark, loc + 1, loc, static_cast<int16_t>(style));
      char line[96];
      std::snprintf(line, sizeof line, "BB mark located at #%dth of spare area, style is 0x%X\n", static_cast<int>(loc),
                    static_cast<unsigned>(style));
      api->EventLogPost(line);
    }
  }

  api->EventLogPost("\nAccording the default settings and/or the special feature settings, \n");
  api->EventLogPost("This BBM will work as below information: \n");
  if (m_bReadBadBlocks) {
    api->EventLogPost("As enabled to read the bad block, Please pay attention to the below settings:\n");
    api->EventLogPost("___1st, If it's a OneNand device, please disable the 'Spare Area' and 'Hardware ECC';\n");
    api->EventLogPost("___2nd, Verify may have errors because of the error-bits;\n\n");
  }
  const int first = static_cast<int>(m_ReadFrom);
  const int last = static_cast<int>(m_ReadFrom + m_ReadTotal - 1);
  char line[200];
  std::snprintf(line, sizeof line,
                "Only blocks #%dth ~ #%dth of the chip will be read and other location of the image file is "
                "meaningless\n",
                first, last);
  api->EventLogPost(line);
  if (m_bMoveReadBlocks) {
    std::snprintf(line, sizeof line,
                  "#%dth ~ #%dth blocks of the chip will located from 0th ~ #%dth blocks of the image file.\n", first,
                  last, static_cast<int>(m_ReadTotal - 1));
  } else {
    std::snprintf(line, sizeof line,
                  "#%dth ~ #%dth blocks of the chip will located at the same location of the image file.\n", first,
                  last);
  }
  api->EventLogPost(line);
  api->EventLogPost(
      "\nPlease Note that this BBM may automatically adjust some parameters if you settings had been over range!\n");
  return r;
}

uint32_t BBMgr_ReadBack::NumBlocksProgGet() {
  return m_bMoveReadBlocks ? m_ReadTotal : std::min(m_dev_blocks, m_img_blocks);
}

int BBMgr_ReadBack::BadOnDut(uint32_t chip) const {
  for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) {
    if (m_bad_blk_list_p[i] == nullptr) continue;
    for (uint32_t j = 0; j < m_bad_blk_cnt[i]; ++j) {
      if (m_bad_blk_list_p[i][j].bad_blk == chip) return static_cast<int>(i);
    }
  }
  return -1;
}

void BBMgr_ReadBack::BlockNumTranslate(uint32_t log, uint32_t* phys) {
  const uint32_t chip = ChipBlock(log);
  for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) {
    phys[i] = chip;
    if (m_bReadBadBlocks || m_bad_blk_list_p[i] == nullptr) continue;
    for (uint32_t j = 0; j < m_bad_blk_cnt[i]; ++j) {
      if (m_bad_blk_list_p[i][j].bad_blk != chip) continue;
      phys[i] = 0;
      DebugPrintf("BlockNumTranslate Bad block at dut #%d, block #%d\n", static_cast<int>(i), static_cast<int>(log));
      break;
    }
  }
}

void BBMgr_ReadBack::PageDataGetRead(uint32_t blk, uint32_t page, uint8_t*& ptr, ImagePageInfo& ipi) {
  ptr = nullptr;
  const uint64_t pageBytes = m_page_sz_bytes;
  const uint64_t offset = (uint64_t{blk} * m_pages_per_blk + page) * pageBytes;
  uint8_t* const at = page < m_pages_per_blk ? WindowBytes(ipi, offset, pageBytes) : nullptr;
  if (at == nullptr) {
    ErrorF(TC_ADDR_RANGE, __LINE__, nullptr);
    return;
  }
  if (!m_bMoveReadBlocks && (blk < m_ReadFrom || uint64_t{blk} >= uint64_t{m_ReadFrom} + m_ReadTotal)) {
    if (page == 0) DebugPrintf("PageDataGetRead Block #%d over range A\n", static_cast<int>(blk));
    return;
  }
  if (m_bMoveReadBlocks && blk >= m_ReadTotal) {
    if (page == 0) DebugPrintf("PageDataGetRead Block #%d over range B\n", static_cast<int>(blk));
    return;
  }
  if (!m_bReadBadBlocks) {
    const int dut = BadOnDut(ChipBlock(blk));
    if (dut >= 0) {
      if (page == 0) DebugPrintf("PageDataGetRead Bad block at dut #%d, block #%d\n", dut, static_cast<int>(blk));
      return;
    }
  }
  ptr = at;
}

void BBMgr_ReadBack::PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t** ptr, ImagePageInfo& ipi) {
  mode = DATA_MODE_SHARED;
  uint8_t* p = nullptr;
  PageDataGetRead(blk, page, p, ipi);
  for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) ptr[i] = p;
}

BBM_REGISTER_CLASS(140, "BBMgr_ReadBack", BBMgr_ReadBack)
