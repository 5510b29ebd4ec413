// The handset system block of scheme 118: a 16,384-byte parameter area that
// names the file system, holds the fixed layout words and lists the bad
// blocks passed over in each of the three areas, and its image in pages
// 0 .. 7 of block 0 as 528-byte units of the second Rs10Ecc construction.
//
//   area (all numbers u32 little-endian; 0xFF elsewhere)
//     0x0000, 0x3E00         "OKNFS_SYS_FAT_100S" and a 0x00
//     0x0200 0x0204 0x0208   3, 13, 11
//     0x0210 0x0214 0x0218   0x00010001, 16, 6128
//     0x02B4 0x02B8 0x02BC   0x00010001, 6144, 10240
//     0x0358 0x035C 0x0360   0x00010001, 16384, 16384
//     0x0A00 + 0x800 m       "OKNFS1S0", then the count of area m's list (0x0A08)
//                            and its entries block << 4 (0x0A0C + 4 k), k < 507
//     0x11F8 + 0x800 m       "OKNFS1S0"
//   image page p (2,112 bytes): units u = 0..3 of 528 bytes, the unit's source
//     area[2048 p + 512 u .. +511] followed by 8 bytes 0xFF (pages 0 and 1:
//     unit 0's first 4 of them area[2048 p + 2000 .. 2003]), encoded by
//     shm_gen_ecc520 (4-byte groups reversed, 8 parity bytes).
#pragma once
#include <cstdint>

namespace bbmformat {

constexpr uint32_t kStrellanAreaBytes = 16384;
constexpr uint32_t kStrellanPages = 8;
constexpr uint32_t kStrellanPageBytes = 2112;
constexpr uint32_t kStrellanImageBytes = kStrellanPages * kStrellanPageBytes;  // 16,896
constexpr uint32_t kStrellanListMax = (0x11F8 - 0x0A0C) / 4;                   // 507 entries

// Fills the area with 0xFF and writes the parameter table with every count 0.
void StrellanAreaInit(uint8_t* area);
// Appends block << 4 to area m's list; false (nothing written) once the list
// holds kStrellanListMax entries or for m above 2.
bool StrellanAddBadBlock(uint8_t* area, uint32_t m, uint32_t block);
uint32_t StrellanListCount(const uint8_t* area, uint32_t m);
// Builds the 8 image pages from the area.
void StrellanImageBuild(const uint8_t* area, uint8_t* image);

}  // namespace bbmformat
