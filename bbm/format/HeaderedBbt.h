// Bad-block table of two pages, a header naming the table and a two-bit map
// (BlockMap2.h), each page the part's whole page (main then spare).
//
// Header page: bytes 0-3 "BBT" and 0x00; then u32 little-endian fields at
// 4 (0), 8 (copy index), 12 (size, 0x200 where the format's users give no
// other) and 16 (the socket's bad-block count); bytes 20-30 0x00, the rest
// 0xFF. Map page: the map from byte 0, the rest 0xFF.
//
//   HeaderedBbtHeader(page, pageBytes, copy, size, badCount)
//   HeaderedBbtMapPage(page, pageBytes, map, mapBytes)   false when the map does not fit
//   HeaderedBbtHeaderRead(page, &copy, &size, &badCount) false without the "BBT" name
#pragma once
#include <cstdint>

namespace bbmformat {

constexpr uint32_t kHeaderedBbtSize = 0x200;
constexpr uint32_t kHeaderedBbtHeaderBytes = 31;  // 0x00 up to here, 0xFF after

void HeaderedBbtHeader(uint8_t* page, uint32_t pageBytes, uint32_t copy, uint32_t size, uint32_t badCount,
                       uint32_t zeroBytes = kHeaderedBbtHeaderBytes);
bool HeaderedBbtMapPage(uint8_t* page, uint32_t pageBytes, const uint8_t* map, uint32_t mapBytes);
bool HeaderedBbtHeaderRead(const uint8_t* page, uint32_t* copy, uint32_t* size, uint32_t* badCount);

}  // namespace bbmformat
