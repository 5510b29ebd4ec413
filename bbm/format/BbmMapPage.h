// The BBM map page a HiFFS file system reads to learn which reserve-pool block replaces
// which bad block. 512 bytes, every field little-endian:
//
//   0    4    magic 0E C7 B3 5D
//   4    4    u32 sequence number of the page
//   8    4    u32 page index: page n of a map carries entries 120n .. 120n + 119
//   12   480  120 u32 entries; entry k of page n describes pool block P + 120n + k
//   492  16   zero
//   508  4    u32 sum, modulo 2^32, of the 127 words at 0 .. 507
//
// Entries: 0x00FFFFFF free pool block, 0x00FFFFF9 bad pool block, 0x00FFFFFC map block,
// 0x00000000 .. 0x00FFFFF8 the bad block this pool block replaces, 0xFFFFFFFF no pool
// block (past the pool).
#pragma once
#include <cstdint>

namespace bbmformat {

constexpr uint32_t kBbmMapPageBytes = 512;
constexpr uint32_t kBbmMapEntries = 120;  // per page
constexpr uint32_t kBbmFree = 0x00FFFFFF;
constexpr uint32_t kBbmBadPoolBlock = 0x00FFFFF9;
constexpr uint32_t kBbmMapBlock = 0x00FFFFFC;
constexpr uint32_t kBbmNoPoolBlock = 0xFFFFFFFF;

// Page `index` of a map of `count` entries (entries[k] for pool block P + k) into the
// first 512 bytes of `page`; entries past the map read kBbmNoPoolBlock.
void BbmMapPageWrite(uint8_t* page, uint32_t sequence, uint32_t index, const uint32_t* entries, uint32_t count);

// The sum of the 127 words at 0 .. 507.
uint32_t BbmMapPageSum(const uint8_t* page);

}  // namespace bbmformat
