#include "bbm/skip/BBMgr_Skip_with_Check_image_ECC.h"

#include <cstdio>

namespace {
const char* const kFile = BBM_SRC_FILE("BBMgr_Skip_with_Check_image_ECC");
}

BBMgr_Skip_with_Check_image_ECC::~BBMgr_Skip_with_Check_image_ECC() {
  platform::kernel::DebugPrintf("BBMgr_Skip_with_Check_image_ECC: dtor\n");
}

void BBMgr_Skip_with_Check_image_ECC::BlockNumTranslate(uint32_t log, uint32_t* phys, uint32_t start) {
  bbmcore::SkipRuleTranslate(*this, bbmcore::kSkipPinned0, log, phys, start);
}

// The base checks without the one on block 0, which the pinned block 0 is
// meant to tolerate.
bool BBMgr_Skip_with_Check_image_ECC::BadBlocksReadNotify() {
  bool stop = false;
  const uint64_t reqStart = m_req_good_blk_start;
  const uint64_t reqEnd = reqStart + m_req_good_blk_num;
  for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) {
    const unsigned skt = SocketNumChange(i + 1);
    char msg[96];
    msg[0] = '\0';
    if (m_bad_blk_cnt[i] > m_blk_bad_max) {
      std::snprintf(msg, sizeof msg, "To many bad blocks on Skt%u, need:%u blocks", skt, m_bad_blk_found[i]);
      m_bad_blk_cnt[i] = m_blk_bad_max;
    } else {
      for (uint32_t j = 0; j < m_bad_blk_cnt[i]; ++j) {
        const uint32_t b = m_bad_blk_list_p[i][j].bad_blk;
        if (b != 0 && b >= reqStart && b < reqEnd) {
          std::snprintf(msg, sizeof msg, "Bad block in Required good block area on Skt%u", skt);
          break;
        }
      }
    }
    if (msg[0] == '\0') continue;
    m_flashapi_p->EventLogPost(msg);
    if (FailSockets(AlgorithmTypes::READ, static_cast<uint8_t>(1u << i), 0, 1) == 0) stop = true;
  }
  return stop;
}

BBM_REGISTER_CLASS(254, "BBMgr_Skip_with_Check_image_ECC", BBMgr_Skip_with_Check_image_ECC)
