// The relocation table the PXA3xx boot ROM reads from the last page of block
// 0: 16-bit fields, little-endian on an 8-bit bus; on a 16-bit bus the same
// values are bus words, so in the page buffer (words high byte first) each
// field's two bytes are swapped.
//
//   0      signature 0x524E ("NR": 4E 52 on an 8-bit bus)
//   2      count of entries
//   4 + 4j entry j: bad block; 6 + 4j: its replacement (0xFFFF: none, the
//          bad block lies in the reserved pool)
//   up to 3 + 4 * reserved: 0xFF (entries not in use); the rest of the page
//   belongs to the image.
//
//   PxaRelocTableBytes(reserved)          4 + 4 * reserved
//   PxaRelocTableBuild(page, pageBytes, reserved, entries, count, bus16)
//     writes the table area only; false (page untouched) when count exceeds
//     reserved or the area the page.
//   PxaRelocTableParse(page, pageBytes, bus16, entries, maxEntries, &count)
//     false unless the signature is there and the entries fit; fills up to
//     maxEntries entries.
#pragma once
#include <cstdint>

namespace bbmformat {

constexpr uint16_t kPxaRelocSignature = 0x524E;
constexpr uint16_t kPxaRelocNone = 0xFFFF;

struct PxaRelocEntry {
  uint16_t bad;
  uint16_t repl;
};

constexpr uint32_t PxaRelocTableBytes(uint32_t reserved) { return 4 + 4 * reserved; }

bool PxaRelocTableBuild(uint8_t* page, uint32_t pageBytes, uint32_t reserved, const PxaRelocEntry* entries,
                        uint32_t count, bool bus16);
bool PxaRelocTableParse(const uint8_t* page, uint32_t pageBytes, bool bus16, PxaRelocEntry* entries,
                        uint32_t maxEntries, uint32_t* count);

}  // namespace bbmformat
