#include "bbm/core/MarkOffsetSetting.h"

namespace bbmcore {

void MarkOffsetFromSetting(BadBlockMgr& s, uint32_t alternative) {
  uint32_t v = 0;
  if (!s.m_flashapi_p->SFValueGet("Bad Block Marker Offset", &v) || v != 1) return;
  if (s.m_page_size == 2048) {
    s.m_bb_mark_offset = alternative;
  } else {
    s.ErrorF(TC_JOB_SETUP, __LINE__, "Invalid setting for \"BB Marker Offset\"");
  }
}

}  // namespace bbmcore
