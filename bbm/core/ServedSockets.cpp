#include "bbm/core/ServedSockets.h"

#include <cstdarg>
#include <cstdio>

#include "frame/LM_Phapi.h"

namespace bbmcore {

bool FailServed(const BadBlockMgr& s, Served& served, uint32_t dut, uint32_t addr, const char* fmt, ...) {
  if (dut < BadBlockMgr::MAX_SOCKET_NUM) served[dut] = false;
  if (fmt == nullptr) return s.FailSocket(dut, addr, nullptr) == 0;
  // The same room FailSocket formats its own line into.
  char text[256];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(text, sizeof(text), fmt, ap);
  va_end(ap);
  return s.FailSocket(dut, addr, "%s", text) == 0;
}

bool DropServed(const BadBlockMgr& s, Served& served, uint32_t dut) {
  if (dut < BadBlockMgr::MAX_SOCKET_NUM) served[dut] = false;
  return (::ActiveDUTMaskGet() & (1u << dut)) != 0 && s.FailSocket(dut, 0, nullptr) == 0;
}

}  // namespace bbmcore
