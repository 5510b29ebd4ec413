// The handset tables of the Bremmick reserve pool: a bad-block table (BBT) and a block
// map (BBM) over the main areas of consecutive pages. Pure functions on images of whole
// pages (`pageBytes` each, the first `mainBytes` of each the table's).
//
// BBT: 2 bits per device block, 11 good, 00 bad; block b in page b / (4 x mainBytes).
//   8-bit device: byte (b / 4) mod mainBytes, bits 2 (b mod 4) and 2 (b mod 4) + 1.
//   16-bit device: the bus word holding that byte, bits 2 (b mod 8) and up; a bus word is
//   bytes 2k (bits 15..8) and 2k + 1 (bits 7..0) of the page.
// BBM: a 16-bit slot per device block, in page b / (mainBytes / 2) at byte (2b) mod
//   mainBytes: little-endian on an 8-bit device, one bus word on a 16-bit device; 0xFFFF
//   for a block without replacement.
// Page 0 of every table block: spare byte 1 = 0x00 and the block's 4-byte marker in the
// last 4 bytes of the page: "fN0i", "bB0t", "t1Bb" (BBT copies), "bB0m", "m1Bb" (BBM).
#pragma once
#include <cstdint>

namespace bbmformat {

constexpr char kBremmickMarkers[5][5] = {"fN0i", "bB0t", "t1Bb", "bB0m", "m1Bb"};

// ceil(devBlocks / (4 mainBytes)).
uint32_t BremmickBbtPages(uint32_t devBlocks, uint32_t mainBytes);
// 2 devBlocks / mainBytes, one more when that is below 1,024 and the page has more than
// 512 main words.
uint32_t BremmickBbmPages(uint32_t devBlocks, uint32_t mainBytes, uint32_t mainWords);

// Clears block `blk`'s bits; false when its page is not among the `pages`.
bool BremmickBbtMarkBad(uint8_t* bbt, uint32_t pages, uint32_t pageBytes, uint32_t mainBytes, bool wide, uint32_t blk);
// Block `blk`'s slot = `value`; false when its page is not among the `pages`.
bool BremmickBbmSet(uint8_t* bbm, uint32_t pages, uint32_t pageBytes, uint32_t mainBytes, bool wide, uint32_t blk,
                    uint16_t value);

// Page 0's spare byte 1 and the marker of table block k (0 .. 4).
void BremmickTableMarker(uint8_t* page, uint32_t pageBytes, uint32_t mainBytes, uint32_t k);

}  // namespace bbmformat
