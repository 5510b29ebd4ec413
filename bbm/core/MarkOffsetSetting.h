// The "Bad Block Marker Offset" setting of schemes that offer one alternative
// mark position on 2,048-word pages.
//
//   MarkOffsetFromSetting(scheme, alternative)
//     Absent or any value but 1: the scheme's mark offset stays as it is.
//     1 on a part whose main area is 2,048 words: m_bb_mark_offset =
//     `alternative`, which the engine then reads the factory mark at.
//     1 on any other page size: 553 'Invalid setting for "BB Marker Offset"'
//     under the scheme's unit file.
#pragma once
#include <cstdint>

#include "bbm/BadBlockMgr.h"

namespace bbmcore {

void MarkOffsetFromSetting(BadBlockMgr& scheme, uint32_t alternative);

}  // namespace bbmcore
