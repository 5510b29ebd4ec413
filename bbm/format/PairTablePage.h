// The generated block-table page of scheme 183 (pair-skipping partitions):
// every entry a block number as 4 bytes, low byte first, bytes 2 and 3 zero.
//
//   even page: 12 + 4 t (t < 24) the table area's pairs (logical 64, 66 .. 110);
//              1208 + 4 t (t < 8) the data area's pairs of this index;
//              1804 the table block's own pair; last page only: 2256 the free
//              pair count, 2260 + 4 j the free pairs; 3284 the good-block count,
//              3288 the bad-pair blocks
//   odd page:  16 + 4 t (t < 8) the data area's pairs, as the even page before
//   other bytes: the image page's.
// Sector k of the main area (512 bytes) owns spare slice main + 16 k: the
// sector's BCH code (Ecc_13B_BCH over the 512 bytes and slice bytes 0..2)
// fills slice bytes 3..15. Coded: even pages sectors 0, 2, 3, 6; the last page
// every sector; odd pages sector 0.
#pragma once
#include <cstdint>

namespace bbmformat {

constexpr uint32_t kPairTableIndices = 236;   // 16 data blocks each
constexpr uint32_t kPairTableMinPage = 3292;  // entries up to offset 3,291
constexpr uint32_t kPairTableMinMain = 3584;  // sector 6 is coded
constexpr uint32_t kPairTableFreeMax = (3284 - 2260) / 4;

struct PairTableFields {
  bool odd;
  bool last;                // the last table page: free list, every sector coded
  const uint32_t* area;     // 24 entries (even pages)
  const uint32_t* data;     // 8 entries
  uint32_t own;             // even pages
  uint32_t freeCount;       // last page; at most kPairTableFreeMax
  const uint32_t* frees;    // freeCount entries
  uint32_t good, badPairs;  // even pages
};

void UpdateInfo(uint8_t* field, uint32_t value);
// page: the image's page (mainBytes + spare), completed in place.
void PairTablePageBuild(uint8_t* page, uint32_t mainBytes, const PairTableFields& f);

}  // namespace bbmformat
