#include "bbm/core/SocketFail.h"

#include "frame/LM_Phapi.h"

namespace bbmcore {

bool FailSocketAtSetUp(const BadBlockMgr& s, uint32_t dut, const char* line, uint16_t data) {
  s.m_flashapi_p->EventLogPost(line);
  if ((::ActiveDUTMaskGet() & (1u << dut)) == 0) return false;
  return s.m_flashapi_p->MisCompareReport(AlgorithmTypes::READ, static_cast<uint8_t>(1u << dut), 0, data) == 0;
}

}  // namespace bbmcore
