// Which sockets a remap scheme still serves in one mapping, and failing one
// socket alone. A scheme keeps a bool per socket (its m_served members); a
// socket it stops serving gets no block and no page, so nothing is written
// to a part whose structures could not be built.
#pragma once
#include <cstdint>

#include "bbm/BadBlockMgr.h"

namespace bbmcore {

using Served = bool[BadBlockMgr::MAX_SOCKET_NUM];

// At the start of a mapping: a socket the framework failed for too many bad
// blocks kept only part of its list, so no map built from it may be served.
inline bool ListKept(const BadBlockMgr& s, uint32_t dut) { return s.m_bad_blk_found[dut] <= s.m_blk_bad_max; }

// Stops serving `dut` and fails it alone with the line (none for a null
// `fmt`). True when the host answered 0 (the mapping then stops).
bool FailServed(const BadBlockMgr& s, Served& served, uint32_t dut, uint32_t addr, const char* fmt, ...)
    NANDALG_PRINTF(5, 6);

// Stops serving `dut`; the report only for a socket still on (one failed
// earlier in this set-up is off and its failure reported already). True when
// the report was answered 0.
bool DropServed(const BadBlockMgr& s, Served& served, uint32_t dut);

inline bool AllServed(const Served& served) {
  for (bool on : served)
    if (!on) return false;
  return true;
}

// After a page source: a socket not served is handed no page.
inline void NullUnserved(const Served& served, uint8_t** ptr) {
  for (uint32_t i = 0; i < BadBlockMgr::MAX_SOCKET_NUM; ++i)
    if (!served[i]) ptr[i] = nullptr;
}

}  // namespace bbmcore
