#include "bbm/skip/BBMgr_Skip_BBMark.h"

#include <initializer_list>

#include "bbm/core/MarkTable.h"

namespace {
constexpr uint32_t kEntries = 32;
constexpr uint32_t kEnd = kEntries - 1;
}  // namespace

BBMgr_Skip_BBMark::~BBMgr_Skip_BBMark() { bbmcore::MarkTableFree(m_flashapi_p, m_pSpecialBBmark); }

int BBMgr_Skip_BBMark::Initialize() {
  const int r = BadBlockMgr::Initialize();
  if (m_pSpecialBBmark != nullptr) return r;
  const char* const file = kSkipBBMark.file;
  m_pSpecialBBmark = bbmcore::MarkTableNew(m_flashapi_p, kEntries, kEnd);
  uint32_t offset = 0;
  SFValueGetPrivate("Bad Block Marker Offset", &offset, __LINE__, file);
  uint32_t masks = 0;
  m_flashapi_p->SFValueGet("Bad Block Mark Masks", &masks);

  int16_t code;
  if (m_data_width_bits == 8) {
    code = BBMARK_CODE_LOW_GOOD;
  } else if (m_data_width_bits == 16) {
    static const int16_t kByMask[] = {BBMARK_CODE_WORD_GOOD, BBMARK_CODE_LOW_GOOD, BBMARK_CODE_HIGH_GOOD};
    code = masks < 3 ? kByMask[masks] : int16_t{BBMARK_CODE_SKIP};
  } else {
    Raise(TC_JOB_SETUP, __LINE__, "device data width specified niether 16 nor 8!?");
    return 1;
  }
  for (uint32_t item : {0u, 5u, offset}) {
    bbmcore::MarkTablePut(m_flashapi_p, m_pSpecialBBmark, kEnd, item, code);
  }
  return r;
}

BBM_REGISTER_CLASS(60, "BBMgr_Skip_BBMark", BBMgr_Skip_BBMark)
