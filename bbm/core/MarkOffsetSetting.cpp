#include "bbm/core/MarkOffsetSetting.h"

namespace bbmcore {

namespace {
constexpr const char* kFile = BBM_SRC_FILE("MarkOffsetSetting");  // host errors raised here name this file
}  // namespace

void MarkOffsetFromChoices(BadBlockMgr& s, uint32_t mainWords, const MarkOffsetChoice* choices, uint32_t n) {
  uint32_t v = 0;
  if (!s.m_flashapi_p->SFValueGet("Bad Block Marker Offset", &v)) return;
  for (uint32_t i = 0; i < n; ++i) {
    if (choices[i].value != v) continue;
    if (s.m_page_size != mainWords) {
      s.ErrorF(kFile, TC_JOB_SETUP, __LINE__, "Invalid setting for \"BB Marker Offset\"");
      return;
    }
    s.m_bb_mark_offset = choices[i].offset;
    return;
  }
}

void MarkOffsetFromSetting(BadBlockMgr& s, uint32_t alternative) {
  const MarkOffsetChoice one{1, alternative};
  MarkOffsetFromChoices(s, 2048, &one, 1);
}

}  // namespace bbmcore
