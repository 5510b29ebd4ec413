// Block-map (BMP) page of the FlashFX 3.0 reserved-area schemes, one page of
// main area then spare; every multi-byte field little-endian on an 8-bit
// device:
//
//   offset 0   8  signature DB C0 95 77 7A 5C F7 2C
//          8   4  user block count, bit 31 odd parity        (repeated at 16)
//         12   2  block size field, bit 15 odd parity        (repeated at 20)
//         14   2  copy marker: 00 00 in copy 0, FF FF in copy 1
//         22   2  page size: 512 (main <= 512 bytes) else 2048, no parity
//         24   2  FF FF
//         26   2  reserved block count, bit 15 odd parity    (repeated at 28)
//         30   2  FF FF
//         32      map: (main - 32) / 4 u32 entries; entry k describes block
//                 top - k: FFFFFFFF free, 7FFFFFFE bad, 7FFFFFFF BMP block,
//                 otherwise a replacement (the scheme's value)
//   main ..       spare: FF
//
// On a 16-bit device the same byte sequence with the two bytes of every
// 16-bit word exchanged. Odd parity (InsertParityBit mode 1): the field with
// its parity bit holds an odd number of ones.
#pragma once
#include <cstdint>

namespace ffx {

constexpr uint8_t kBmpSignature[8] = {0xDB, 0xC0, 0x95, 0x77, 0x7A, 0x5C, 0xF7, 0x2C};
constexpr uint32_t kBmpHeaderBytes = 32;
constexpr uint32_t kMapFree = 0xFFFFFFFFu;
constexpr uint32_t kMapBad = 0x7FFFFFFEu;
constexpr uint32_t kMapBmp = 0x7FFFFFFFu;

constexpr uint32_t MapEntries(uint32_t mainBytes) {
  return mainBytes < kBmpHeaderBytes ? 0 : (mainBytes - kBmpHeaderBytes) / 4;
}

// Parity bit at `position` (mode 1 odd, any other even); false for a
// position outside the field (nothing changed).
bool InsertParityBit(uint16_t& value, int mode, int position);
bool InsertParityBit(uint32_t& value, int mode, int position);

// The block size code: log2 of 32 KB .. 2 MB (15 .. 21), else the byte count.
uint16_t BlockSizeCode(uint32_t blockBytes);

struct BmpFields {
  uint32_t userBlocks;  // before its parity bit
  uint16_t blockSize;   // before its parity bit
  uint16_t reserved;    // before its parity bit
  uint32_t mainBytes;   // main area of the page
};

// One copy (0 or 1) into `page` (pageBytes, main then spare) from `map`
// (MapEntries(mainBytes) entries); `wide`: the 16-bit device's order.
void BuildBmpPage(uint8_t* page, uint32_t pageBytes, const BmpFields& f, const uint32_t* map, int copy, bool wide);

// A page read as the target reads it; false without the signature.
struct BmpPage {
  uint32_t userBlocks, userBlocks2;
  uint16_t blockSize, blockSize2, copyMarker, pageSize, reserved, reserved2;
};
bool ParseBmpPage(const uint8_t* page, uint32_t mainBytes, bool wide, BmpPage* out, uint32_t* map);

}  // namespace ffx
