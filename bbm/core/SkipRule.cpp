#include "bbm/core/SkipRule.h"

#include <algorithm>

#include "frame/LM_Phapi.h"

namespace bbmcore {

namespace {
constexpr const char* kFile = BBM_SRC_FILE("SkipRule");  // host errors raised here name this file
}  // namespace

uint64_t SkipWalk(const BadBlockMgr::BadBlkTable* list, uint32_t cnt, uint32_t log, uint32_t start) {
  if (list == nullptr) cnt = 0;
  uint64_t phys = log;
  uint64_t lower = start;
  // Each round skips the bad blocks the previous step stepped onto; the
  // result grows only while it stays at or below a listed block.
  for (;;) {
    uint32_t add = 0;
    for (uint32_t j = 0; j < cnt; ++j) {
      const uint32_t b = list[j].bad_blk;
      if (b >= lower && b <= phys) ++add;
    }
    if (add == 0) return phys;
    lower = phys + 1;
    phys += add;
  }
}

void SkipRuleTranslate(const BadBlockMgr& s, const SkipRule& rule, uint32_t log, uint32_t* phys, uint32_t start) {
  if (rule.pinBlock0 && log == 0) {
    for (uint32_t i = 0; i < BadBlockMgr::MAX_SOCKET_NUM; ++i) phys[i] = 0;
    return;
  }
  const uint16_t active = rule.scope == SkipRule::kActiveDuts ? ::ActiveDUTMaskGet() : 0xF;
  for (uint32_t i = 0; i < BadBlockMgr::MAX_SOCKET_NUM; ++i) {
    const uint64_t p = SkipWalk(s.m_bad_blk_list_p[i], s.m_bad_blk_cnt[i], log, start);
    phys[i] = static_cast<uint32_t>(std::min<uint64_t>(p, 0xFFFFFFFFu));
    if (p >= s.m_dev_blocks && (active & (1u << i))) {
      s.m_flashapi_p->ErrorThrow(TC_ADDR_RANGE, __LINE__, kFile, nullptr);
      return;
    }
  }
}

uint32_t SkipProgBlocks(const BadBlockMgr& s) { return std::min(s.m_img_blocks, s.m_dev_blocks - s.m_blk_bad_max); }

}  // namespace bbmcore
