// The bad-block table page of the Mode4 and Mode5 skip schemes: every page
// of the table block holds the same page, main and spare bytes together.
//
//   0-12  the tag, ASCII: Mode4 "NAND128MMODE4", Mode5 "NAND002GMODE5"
//   13    0x00;  14-15  FF FF
//   Mode4: 16 the listed bad blocks + 1 (low 8 bits), 17-18 00 00, list from 19
//   Mode5: 16-17 the listed bad blocks + 1 (u16 little-endian), 18-19 00 00,
//          list from 20
//   list  each bad block, ascending, u16 little-endian; then 0xFF to the end
//
//   ModeBbtPageBuild(page, pageBytes, kind, blocks, count)
//     false (page untouched) when the list does not fit in the page.
//   ModeBbtListAt(kind)   first byte of the list
#pragma once
#include <cstdint>

namespace bbmformat {

enum class ModeBbtKind : uint8_t { kMode4, kMode5 };

constexpr uint32_t ModeBbtListAt(ModeBbtKind kind) { return kind == ModeBbtKind::kMode4 ? 19 : 20; }

bool ModeBbtPageBuild(uint8_t* page, uint32_t pageBytes, ModeBbtKind kind, const uint32_t* blocks, uint32_t count);

}  // namespace bbmformat
