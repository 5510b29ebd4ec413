// The BBM page a boot loader reads to learn the bad blocks of the first 340 blocks and
// which good block of the replacement area stands in for each remapped one. Main area,
// every multi-byte field little-endian:
//
//   0     4    magic 42 42 4D 00 ("BBM", zero)
//   4     4    u32 BBT offset, 32
//   8     4    u32 RGT offset, 372
//   12    2    u16 table entries, 340
//   14    2    u16 50
//   16    2    u16 260
//   18    2    u16 60
//   20    4    u32 sum of the 340 BBT bytes
//   24    4    u32 sum of the 680 RGT bytes
//   28    4    u32 sum of bytes 0 .. 27
//   32    340  BBT, a byte per block: 0xFF good, 0x00 bad, 0x01 bad and remapped
//   372   680  RGT, a u16 per block: 0xFFFF none; at a remapped block its replacement, at a
//              replacement the block it replaces; 0x0000 at a bad block of the area
//   1052  ...  0xFF to the end of the main area
//
// Spare area (all other bytes 0xFF): at 2 + s x (spare bytes / sectors) the complemented
// 3-byte Hamming code of 512-byte main sector s; "BM" at 6; u16 0 at 8; u32 1052 at 12;
// in the last two bytes the u16 sum of every spare byte before them.
#pragma once
#include <cstdint>

namespace bbmformat {

constexpr uint32_t kBbmTableBlocks = 340;
constexpr uint32_t kBbmTableUsed = 1052;  // bytes of the main area the page uses
constexpr uint8_t kBbmTableGood = 0xFF;
constexpr uint8_t kBbmTableBad = 0x00;
constexpr uint8_t kBbmTableRemapped = 0x01;
constexpr uint16_t kBbmTableNone = 0xFFFF;

// The main area (mainBytes >= kBbmTableUsed) from the 340 BBT bytes and RGT entries.
void BbmTablePageWrite(uint8_t* main, uint32_t mainBytes, const uint8_t* bbt, const uint16_t* rgt);

// The spare area of that main area (spareBytes >= 18); sectors = mainBytes / 512.
void BbmTableSpareWrite(uint8_t* spare, uint32_t spareBytes, const uint8_t* main, uint32_t mainBytes);

}  // namespace bbmformat
