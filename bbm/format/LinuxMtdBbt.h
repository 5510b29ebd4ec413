// The flash bad-block table of the Linux MTD layer: a two-bit map of every
// block (BlockMap2.h), the pattern "Bbt0" (main table) or "1tbB" (mirror)
// with a version byte, each placed by the scheme that writes it.
//
//   MtdBbtPatternPut(at, mirror)   8 bytes: pattern, version 0x01, FF FF FF
//   MtdBbtPatternIs(at, mirror)    the 4 pattern bytes match
//
// Placement of the i.MX51 2 KiB-page controller (MtdBbtImx51*): the raw page
// as four chunks of 528 bytes, each 520 data bytes sealed by Bch4M13 at
// bytes 520-527 of the chunk. Chunk 0 holds map bytes 0-511 and the pattern
// at 512-519; map bytes from 512 on continue in the data areas of chunks 1,
// 2, ... so they never overlay pattern or parity (a map of up to 2,048 blocks
// leaves chunks 1-3 erased, their parity 0xFF). A chunk is sealed whatever
// it holds.
//   MtdBbtImx51Capacity(pageBytes)                  map bytes the page holds
//   MtdBbtImx51PageBuild(page, pageBytes, map, mapBytes, mirror)
//                                  false (page untouched) when the map does not fit
//   MtdBbtImx51PageMap(page, pageBytes, map, mapBytes)
//                                  the map bytes back out of a page built so
#pragma once
#include <cstdint>

namespace bbmformat {

constexpr uint8_t kMtdBbtVersion = 0x01;
constexpr uint32_t kMtdBbtPatternBytes = 8;  // pattern, version, fill

void MtdBbtPatternPut(uint8_t* at, bool mirror);
bool MtdBbtPatternIs(const uint8_t* at, bool mirror);

constexpr uint32_t kImx51Chunk = 528;
constexpr uint32_t kImx51ChunkData = 520;
constexpr uint32_t kImx51PatternAt = 512;

uint32_t MtdBbtImx51Capacity(uint32_t pageBytes);
bool MtdBbtImx51PageBuild(uint8_t* page, uint32_t pageBytes, const uint8_t* map, uint32_t mapBytes, bool mirror);
bool MtdBbtImx51PageMap(const uint8_t* page, uint32_t pageBytes, uint8_t* map, uint32_t mapBytes);

}  // namespace bbmformat
