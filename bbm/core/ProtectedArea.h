// Bad-block reporting of schemes that accept no factory bad block inside a
// protected block area (start .. start + count - 1).
//
//   ReportOutsideArea(scheme, who, dutMask, blk, start, count)
//     As the base's ReportBadBlock for every DUT of the mask (list it while
//     the list holds at most the limit, count it as found), except that a
//     block inside the area is not listed: debug "<who>::ReportBadBlock()
//     ERROR: ..." and MisCompareReport(READ, 1 << i, blk << 12 | 0x800, 0)
//     fail that socket. Every reported block counts as found, so the
//     bad-block summary and the too-many line show the real numbers.
//     Returns nonzero when the host answered a report with 0 (stop); the
//     engine then ends the set-up. Not initialised: error 32.
#pragma once
#include <cstdint>

#include "bbm/BadBlockMgr.h"

namespace bbmcore {

int ReportOutsideArea(BadBlockMgr& scheme, const char* who, uint16_t dutMask, uint32_t blk, uint32_t start,
                      uint32_t count);

}  // namespace bbmcore
