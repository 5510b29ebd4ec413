#include "bbm/skip/BBMgr_Pendrake_Nav_Skip.h"

#include "bbm/core/MarkTable.h"

namespace {
constexpr uint32_t kEntries = 64;
constexpr uint32_t kMarkItem = 5;
}  // namespace

BBMgr_Pendrake_Nav_Skip::~BBMgr_Pendrake_Nav_Skip() { bbmcore::MarkTableFree(m_flashapi_p, m_pSpecialBBmark); }

int BBMgr_Pendrake_Nav_Skip::Initialize() {
  if (m_pSpecialBBmark == nullptr) {
    m_pSpecialBBmark = bbmcore::MarkTableNew(m_flashapi_p, kEntries, kEntries - 1);
    // Which mark a 16-bit part carries is not known for this layout.
    if (m_data_width_bits != 8) {
      Raise(TC_JOB_SETUP, __LINE__, "device data width specified niether 16 nor 8!?");
      return 1;
    }
    bbmcore::MarkTablePut(m_flashapi_p, m_pSpecialBBmark, kEntries - 1, kMarkItem, BBMARK_CODE_LOW_GOOD);
  }
  return BadBlockMgr::Initialize();
}

BBM_REGISTER_CLASS(150, "BBMgr_Pendrake_Nav_Skip", BBMgr_Pendrake_Nav_Skip)
