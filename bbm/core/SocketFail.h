// Failing one socket from a scheme's set-up checks.
//
//   stop = FailSocketAtSetUp(scheme, dut, line, data)
//     Posts `line` to the event log, then MisCompareReport(READ, 1 << dut,
//     0, data), unless the DUT is no longer active (an earlier check of the
//     same set-up already failed it and the host switched it off): a socket
//     is reported once. True when the host answered the report with 0
//     (stop), as BadBlocksReadNotify returns it.
#pragma once
#include <cstdint>

#include "bbm/BadBlockMgr.h"

namespace bbmcore {

bool FailSocketAtSetUp(const BadBlockMgr& scheme, uint32_t dut, const char* line, uint16_t data);

}  // namespace bbmcore
