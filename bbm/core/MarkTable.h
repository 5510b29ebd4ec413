// Builder of SpecialBBmark tables: the mark codes a scheme hands the engine's
// scan and image check (codes in BadBlockMgr::BBMARK_CODE_E, one per spare
// item from the start of the spare area, ended by BBMARK_CODE_END).
//
//   t = MarkTableNew(api, entries, endFrom, bytes)
//     Takes `bytes` (0: two per entry; never fewer) from the host's MemAlloc,
//     codes 0 .. endFrom - 1 BBMARK_CODE_SKIP and endFrom .. entries - 1
//     BBMARK_CODE_END. A refused allocation raises 553 "Not enough memory for
//     the bad block mark table": a scheme never answers
//     HasSpecialBBmark with a null table behind it. Store the result in the
//     scheme's member before placing codes, so its destructor frees it when a
//     later check raises.
//
//   t = MarkTableTryNew(api, entries, endFrom, bytes)
//     The same table, or null without an error when the host refuses: for a
//     scheme that then offers no table at all.
//
//   MarkTablePut(api, t, endFrom, item, code, text)
//     Places `code` at `item`. An item at or past endFrom would overwrite the
//     end code (or lie beyond it, where the engine never reads): 553 with
//     `text`, by default "Bad Block Marker Offset outside the mark table.".
//
//   MarkTrioPut(api, t, endFrom, wordSize, pageWords, valid, offset, masks)
//     The partition families' codes from the special-mark trio ("Special BB
//     Mark Valid", "Bad Block Marker Offset", "Bad Block Mark Masks", read by
//     the caller): 8-bit parts code 3 at item 5 on 512-word pages, else at
//     item 0, and at the offset when valid; 16-bit parts code 1 at item 0 (and
//     5 on 256-word pages) and at the offset when valid, masks 1 or 2 (when
//     valid) making every one 3 or 5. False, nothing placed, for another word
//     size.
//
//   MarkTableFree(api, t)
//     MemFree and null; nothing for a null table.
#pragma once
#include <cstdint>

#include "bbm/BadBlockMgr.h"

namespace bbmcore {

inline constexpr const char* kMarkOutsideTable = "Bad Block Marker Offset outside the mark table.";

BadBlockMgr::SpecialBBmark* MarkTableNew(FlashProgAPI* api, uint32_t entries, uint32_t endFrom, uint32_t bytes = 0);
BadBlockMgr::SpecialBBmark* MarkTableTryNew(FlashProgAPI* api, uint32_t entries, uint32_t endFrom, uint32_t bytes = 0);
void MarkTablePut(FlashProgAPI* api, BadBlockMgr::SpecialBBmark* t, uint32_t endFrom, uint32_t item, int16_t code,
                  const char* text = kMarkOutsideTable);
bool MarkTrioPut(FlashProgAPI* api, BadBlockMgr::SpecialBBmark* t, uint32_t endFrom, uint32_t wordSize,
                 uint32_t pageWords, uint32_t valid, uint32_t offset, uint32_t masks);
void MarkTableFree(FlashProgAPI* api, BadBlockMgr::SpecialBBmark*& t);

}  // namespace bbmcore
