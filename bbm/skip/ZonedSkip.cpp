#include "bbm/skip/ZonedSkip.h"

#include <algorithm>

#include "frame/LM_Phapi.h"

namespace {
constexpr const char* kFile = BBM_SRC_FILE("ZonedSkip");  // host errors raised here name this file
}  // namespace

ZonedSkip::~ZonedSkip() { platform::kernel::DebugPrintf("%s", m_policy.dtor); }

int ZonedSkip::Initialize() {
  m_zones = static_cast<uint16_t>(m_policy.layout.Zones(m_dev_blocks));
  if (m_zones == 0) {
    ErrorF(kFile, TC_JOB_SETUP, __LINE__, "Device does not contain the correct number of blocks for this method");
    return 1;
  }
  return BadBlockMgr::Initialize();
}

void ZonedSkip::BlockNumTranslate(uint32_t log, uint32_t* phys) {
  const bbmcore::ZoneLayout& z = m_policy.layout;
  const uint32_t first = z.ZoneOf(log) * z.zoneBlocks;
  // Active sockets only: a socket failed for its zones is not asked for the
  // blocks its last zone pushes past the end.
  bbmcore::SkipRuleTranslate(*this, bbmcore::kSkipActiveDuts, first + z.OffsetInZone(log), phys, first);
}

uint32_t ZonedSkip::NumBlocksProgGet() {
  const bbmcore::ZoneLayout& z = m_policy.layout;
  const uint64_t n =
      uint64_t{m_dev_blocks} - uint64_t{z.zoneBlocks - z.logPerZone} * m_zones + (z.firstZoneExtra ? 1 : 0);
  return static_cast<uint32_t>(std::min<uint64_t>(m_img_blocks, n));
}

bool ZonedSkip::BadBlocksReadNotify() {
  if (BadBlockMgr::BadBlocksReadNotify()) return true;
  bool stop = false;
  const uint32_t size = m_policy.layout.zoneBlocks;
  for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) {
    // A socket the base checks failed is off and its failure reported.
    if ((::ActiveDUTMaskGet() & (1u << i)) == 0) continue;
    for (uint32_t j = 0; j < m_zones; ++j) {
      uint32_t count = 0;
      for (uint32_t k = 0; k < m_bad_blk_cnt[i]; ++k) {
        const uint32_t b = m_bad_blk_list_p[i][k].bad_blk;
        if (b >= j * size && b < (j + 1) * size) ++count;
      }
      if (count <= m_policy.zoneLimit) continue;
      if (FailSocket(i, 0, "Too many bad blocks in DUT%d (Zone %d: %d blks)", static_cast<int>(i + 1),
                     static_cast<int>(j), static_cast<int>(count)) == 0) {
        stop = true;
      }
      break;
    }
  }
  return stop;
}
