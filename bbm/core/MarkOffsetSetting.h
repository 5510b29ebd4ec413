// The "Bad Block Marker Offset" setting of schemes that offer alternative
// mark positions on one page size.
//
//   MarkOffsetFromChoices(scheme, mainWords, choices, n)
//     Absent, or a value not among the choices: the scheme's mark offset
//     stays as it is. A chosen value on a part whose main area is
//     `mainWords` words: m_bb_mark_offset = its offset, which the engine then
//     reads the factory mark at. A chosen value on any other page size: 553
//     'Invalid setting for "BB Marker Offset"' under the scheme's unit file.
//
//   MarkOffsetFromSetting(scheme, alternative)
//     The one choice 1 -> `alternative` on 2,048-word pages.
#pragma once
#include <cstdint>

#include "bbm/BadBlockMgr.h"

namespace bbmcore {

struct MarkOffsetChoice {
  uint32_t value;
  uint32_t offset;
};

void MarkOffsetFromChoices(BadBlockMgr& scheme, uint32_t mainWords, const MarkOffsetChoice* choices, uint32_t n);
void MarkOffsetFromSetting(BadBlockMgr& scheme, uint32_t alternative);

}  // namespace bbmcore
