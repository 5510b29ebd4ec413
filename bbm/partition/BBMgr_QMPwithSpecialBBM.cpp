#include "bbm/partition/BBMgr_QMPwithSpecialBBM.h"

#include <cstring>
#include <new>

#include "platform/kernel.h"

BBMgr_QMP_spBBM::BBMgr_QMP_spBBM(const BB_SCHEME_PARAMS& p)
    : BBMgr_QualcommMPF(p, BBM_SRC_FILE("BBMgr_QMPwithSpecialBBM")),
      m_BBTable(nullptr),
      m_wBBMPage(0),
      m_wBBMPages(2),
      m_wBBMLoc(0),
      m_wBBMBytes(static_cast<uint16_t>(m_dev_word_size)) {
  platform::kernel::DebugPrintf("BBMgr_QMP_spBBM construct\n");
}

int BBMgr_QMP_spBBM::Initialize() {
  platform::kernel::DebugPrintf("BBMgr_QMP_spBBM Initialize()\n");
  BBMgr_QualcommMPF::Initialize();
  if (m_BBTable == nullptr) {
    m_BBTable = new (std::nothrow) uint8_t[m_dev_blocks];
    if (m_BBTable == nullptr) ErrorF(TC_JOB_SETUP, __LINE__, "Not Enough Available Memory., NULL == m_BBTable\n");
  }
  // Each value is taken only when found and within its limit; the limits
  // use the values settled before them.
  uint32_t v = 0;
  if (m_flashapi_p->SFValueGet("BBM location Page within Block", &v) && v < m_pages_per_blk) {
    m_wBBMPage = static_cast<uint16_t>(v);
  }
  if (m_flashapi_p->SFValueGet("BBM location Pages", &v) && v <= m_pages_per_blk - m_wBBMPage) {
    m_wBBMPages = static_cast<uint16_t>(v);
  }
  // The default count too stays inside the block.
  if (m_wBBMPage + m_wBBMPages > m_pages_per_blk) m_wBBMPages = static_cast<uint16_t>(m_pages_per_blk - m_wBBMPage);
  if (m_flashapi_p->SFValueGet("BBM location in Main Area", &v) && v < m_page_size)
    m_wBBMLoc = static_cast<uint16_t>(v);
  if (m_flashapi_p->SFValueGet("BBM bytes in Main Area", &v) && v <= m_dev_word_size * (m_page_size - m_wBBMLoc)) {
    m_wBBMBytes = static_cast<uint16_t>(v);
  }
  EventLogF("If use the BBM specified BBM detection, then:\n");
  EventLogF("BB location in Main Area: #%d(byte or word, depends on device, 0 based), takes #%d bytes\n",
            static_cast<int>(m_wBBMLoc), static_cast<int>(m_wBBMBytes));
  EventLogF("In page #%d to #%d, (0 based) of each block\n", static_cast<int>(m_wBBMPage),
            static_cast<int>(m_wBBMPage + m_wBBMPages - 1));
  EventLogF("----------------------------------------------\n");
  return 0;
}

template <class F>
void BBMgr_QMP_spBBM::ForEachItem(F f) {
  if (m_dev_word_size == 1) {
    for (uint32_t i = 0; i < m_wBBMBytes; ++i) f(m_wBBMLoc + i, uint16_t{0xFF00});
  } else if (m_dev_word_size == 2) {
    // Whole words; the low-order byte alone for an odd count's last one.
    for (uint32_t i = 0; i < m_wBBMBytes; i += 2) {
      f(m_wBBMLoc + i / 2, static_cast<uint16_t>(i + 1 == m_wBBMBytes ? 0xFF00 : 0x0000));
    }
  } else {
    ErrorF(TC_JOB_SETUP, __LINE__, "DEVICE WIDTH not supported!\n");
  }
}

int BBMgr_QMP_spBBM::BB_InitialHandleBBMark() {
  if (m_BBTable != nullptr) std::memset(m_BBTable, 0, m_dev_blocks);
  return 1;
}

int BBMgr_QMP_spBBM::BB_MarkQueryPage(int index, int, int& page, uint16_t* expected, uint16_t* masks) {
  page = m_wBBMPage + index;
  for (uint32_t k = 0; k < m_page_size; ++k) {
    expected[k] = 0xFFFF;
    masks[k] = 0xFFFF;
  }
  ForEachItem([masks](uint32_t item, uint16_t mask) { masks[item] = mask; });
  return 1;
}

uint16_t BBMgr_QMP_spBBM::BB_MarkAnalyzePageResult(int, int blk, uint16_t* words) {
  uint16_t bits = 0;
  ForEachItem([&bits, words](uint32_t item, uint16_t) { bits = static_cast<uint16_t>(bits | words[item]); });
  bits &= 0xF;
  if (m_BBTable != nullptr && blk >= 0 && static_cast<uint32_t>(blk) < m_dev_blocks) m_BBTable[blk] |= bits;
  return bits;
}

int BBMgr_QMP_spBBM::BB_GetBadBlockInfo(uint8_t* map) {
  if (m_BBTable != nullptr) std::memcpy(map, m_BBTable, m_dev_blocks);
  return 1;
}

BBMgr_QMP_spBBM::~BBMgr_QMP_spBBM() {
  delete[] m_BBTable;
  platform::kernel::DebugPrintf("BBMgr_QMP_spBBM Destruct()\n");
}

BBM_REGISTER_CLASS(219, "BBMgr_QMPwithSpecialBBM", BBMgr_QMP_spBBM)
