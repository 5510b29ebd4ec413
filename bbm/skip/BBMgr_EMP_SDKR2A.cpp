#include "bbm/skip/BBMgr_EMP_SDKR2A.h"

#include <initializer_list>

#include "bbm/core/MarkTable.h"
#include "frame/LM_Phapi.h"

namespace {
constexpr uint32_t kEntries = 7;
constexpr uint32_t kEnd = kEntries - 1;
}  // namespace

BBMgr_EMP_SDKR2A::~BBMgr_EMP_SDKR2A() { bbmcore::MarkTableFree(m_flashapi_p, m_pSpecialBBmark); }

int BBMgr_EMP_SDKR2A::Initialize() {
  const int r = BadBlockMgr::Initialize();
  if (m_pSpecialBBmark == nullptr) {
    m_pSpecialBBmark = bbmcore::MarkTableNew(m_flashapi_p, kEntries, kEnd, 18);
    for (uint32_t item : {0u, 1u, 5u}) {
      bbmcore::MarkTablePut(m_flashapi_p, m_pSpecialBBmark, kEnd, item, BBMARK_CODE_LOW_GOOD);
    }
  }
  if (m_dev_word_size != 1 && m_dev_word_size != 2) {
    ErrorF(TC_JOB_SETUP, __LINE__, "device\tdata width specified niether 16\tnor\t8!?");
    return 1;
  }
  return r;
}

bool BBMgr_EMP_SDKR2A::BadBlocksReadNotify() {
  if (BadBlockMgr::BadBlocksReadNotify()) return true;
  bool stop = false;
  for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) {
    for (uint32_t j = 0; j < m_bad_blk_cnt[i]; ++j) {
      const uint32_t b = m_bad_blk_list_p[i][j].bad_blk;
      if (b > 1) continue;
      EventLogF(b == 0 ? "\tMBBS block of DUT%d\tis bad\n" : "\tIFBS block of DUT%d\tis bad\n",
                static_cast<int>(i + 1));
      // A socket the base check or an earlier block failed is off, and the
      // host has its failure already: a second report would name a socket
      // no longer in the job.
      if ((::ActiveDUTMaskGet() & (1u << i)) == 0) continue;
      // These reports carry data 0, unlike the base's.
      if (FailSockets(AlgorithmTypes::READ, static_cast<uint8_t>(1u << i), 0, 0) == 0) stop = true;
    }
  }
  return stop;
}

BBM_REGISTER_CLASS(146, "BBMgr_EMP_SDKR2A", BBMgr_EMP_SDKR2A)
