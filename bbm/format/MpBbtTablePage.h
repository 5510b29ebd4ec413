// The bad-block table page of the MP BBT pool (2,048 + 128 bytes, in page 0 of blocks 1
// and 2), written raw in four 538-byte sectors.
//
// Table image, 2,048 bytes, 0xFF past the entries: one 8-byte entry per pool block, four
// u16 little-endian each, the used entries first (one per replaced bad block), then a
// free entry for every other good pool block:
//   used  00 00, bad block, 00 00, replacement
//   free  EE EE, FE FF,     00 00, the pool block
// Block numbers are cut to 16 bits.
//
// Raw page: sector q (0 .. 3) at 538 q holds table bytes 512 q .. 512 q + 511, six marker
// bytes 0xFF (sector 0: BB BB FF FF FF FF, page bytes 512 and 513) and the BCH-12 parity
// of those 518 bytes; bytes 2152 .. 2175 are 0xFF.
#pragma once
#include <cstdint>

namespace bbmformat {

constexpr uint32_t kMpBbtImageBytes = 2048;
constexpr uint32_t kMpBbtPageBytes = 2176;
constexpr uint32_t kMpBbtSector = 538;
constexpr uint8_t kMpBbtMark = 0xBB;

// The table image: entries used for bad[k] -> pool[k] (k < used), then free entries
// for pool[used .. poolCount - 1]. poolCount <= 256.
void MpBbtTableImage(uint8_t* image, const uint32_t* bad, uint32_t used, const uint32_t* pool, uint32_t poolCount);

// The raw page of a table image.
void MpBbtRawPage(uint8_t* page, const uint8_t* image);

}  // namespace bbmformat
