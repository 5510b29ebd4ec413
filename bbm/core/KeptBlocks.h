// Blocks a scheme keeps for itself (a reserve pool, a reserved top area, a
// table window): no image data goes there, so a job whose image holds data
// in them would lose it without a word. Such a job is refused at set-up, and
// so is an area that would take a block the scheme's own structures need.
// An image block counts as holding data when any byte of its pages, main or
// spare, is not 0xFF; erased image blocks are fine whatever the program map
// says.
//
//   FirstImageDataBlock(scheme, first, end, firstPage)
//     The lowest block of first .. end - 1 whose image pages hold data (in
//     block `first` only its pages from `firstPage` on), read through the
//     host's image (ImageBufGet, one block at a time, only as far as the
//     host's image reaches); kNoBlock when none does.
//   KeptAreaImageCheck(scheme, area)
//     553 "Image data in block %u, which is kept for the %s (blocks %u-%u)"
//     naming the first such block of the area ("Image data in block %u,
//     which is kept for the %s" for an area of one block).
//   KeptAreaOverlapCheck(scheme, area, own, ownWhat)
//     553 "The %s (blocks %u-%u) would take block %u, which holds the %s"
//     when `own` lies inside the area.
#pragma once
#include <cstdint>

#include "bbm/BadBlockMgr.h"

namespace bbmcore {

struct KeptArea {
  uint32_t first;
  uint32_t end;            // exclusive
  const char* what;        // "reserved pool", "table window", ...
  uint32_t firstPage = 0;  // pages of `first` below it are programmed elsewhere
};

uint32_t FirstImageDataBlock(BadBlockMgr& s, uint32_t first, uint32_t end, uint32_t firstPage = 0);
void KeptAreaImageCheck(BadBlockMgr& s, const KeptArea& a);
void KeptAreaOverlapCheck(BadBlockMgr& s, const KeptArea& a, uint32_t own, const char* ownWhat);

}  // namespace bbmcore
