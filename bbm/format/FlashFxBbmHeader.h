// "dBBM5.00" header of the FlashFX Pro 3.3 / Tera reserved-area schemes
// (4 x reserved + 48 bytes, every field little-endian):
//
//   offset 0   8  "dBBM5.00"
//          8   4  serial number
//         12   4  12
//         16   2  pages per block
//         18   1  page size exponent: the first n >= 1 with 2^n >= main bytes
//         19   1  0
//         20   2  reserved blocks R'
//         22   2  0
//         24   4  first reserved block (device blocks - R')
//         28   4  R'
//         32   4  1
//         36   3  the recorded header block (low 24 bits); 39: 0
//         40   4  0
//         44   4  CRC-32 (zlib: preset and final inversion) of the whole
//                 header with this field taken as 0
//         48 + 4(k - 1)  entry k (k = 1 .. R') for block device blocks - k:
//                 FFFFFFFF free, b a replacement of bad block b (b = the
//                 entry's own block: a bad reserved block), 0x10000000 + own
//                 block a header block
// On a 16-bit device the finished header's bytes are exchanged in pairs by
// the scheme.
#pragma once
#include <cstdint>

namespace ffx {

constexpr uint32_t kBbmHeaderFixedBytes = 48;
constexpr uint32_t kBbmEntryFree = 0xFFFFFFFFu;
constexpr uint32_t kBbmEntryHeader = 0x10000000u;
constexpr uint32_t BbmHeaderBytes(uint32_t reserved) { return 4 * reserved + kBbmHeaderFixedBytes; }

struct BbmHeaderFields {
  uint32_t serial;
  uint32_t pagesPerBlock;
  uint32_t mainBytes;
  uint32_t reserved;  // R'
  uint32_t devBlocks;
  uint32_t recordedBlock;
};

uint8_t PageSizeExponent(uint32_t mainBytes);
// Fills the header (BbmHeaderBytes(f.reserved) bytes) with FF and writes the
// fixed fields; entries stay free.
void BbmHeaderStart(uint8_t* h, const BbmHeaderFields& f);
// Entry k (1-based); false (nothing written) outside 1 .. reserved.
bool BbmHeaderEntryPut(uint8_t* h, uint32_t reserved, uint32_t k, uint32_t value);
// The CRC into offset 44.
void BbmHeaderSeal(uint8_t* h, uint32_t reserved);

}  // namespace ffx
