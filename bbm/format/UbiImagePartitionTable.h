// The partition table a UBI image carries in the first page of its block 0:
//   4      u32 little-endian: entries in use, 1 ... 15
//   0x200  15 entries of four u32 little-endian: LStart, LSize, PStart, PSize
//   0x2F0  15 bytes: 1 = UBI partition, anything else a plain one
// LStart counts image blocks from the block after the header block; PStart
// and PSize are the partition's physical blocks, spares included. On a
// 16-bit part the 240 entry bytes are stored swapped in pairs.
//
// The image is outside input: UbiTableRead refuses, with a text beginning
// "Image Error: ", every table the schemes cannot place without leaving
// their arrays, the image or the device.
#pragma once
#include <cstdint>

namespace bbmformat {

constexpr uint32_t kUbiMaxEntries = 15;
constexpr uint32_t kUbiCountOffset = 4;
constexpr uint32_t kUbiEntriesOffset = 0x200;
constexpr uint32_t kUbiFlagsOffset = 0x2F0;
constexpr uint32_t kUbiTableBytes = kUbiFlagsOffset + kUbiMaxEntries;  // header bytes the table needs

struct UbiEntry {
  uint32_t LStart;
  uint32_t LSize;
  uint32_t PStart;
  uint32_t PSize;
};

struct UbiTable {
  uint32_t count = 0;
  UbiEntry entry[kUbiMaxEntries]{};
  uint8_t isUbi[kUbiMaxEntries]{};
  uint32_t dataBlocks = 0;  // 1 + the sum of LSize (header block included)
  uint32_t padBlocks = 0;   // sum of PSize - LSize over the UBI entries
};

// What the table's readers bound it by.
struct UbiLimits {
  uint32_t devBlocks;
  uint32_t imgBlocks;  // logical blocks the scheme's map holds
  bool swapPairs;      // 16-bit part
  bool padsPastImage;  // pads may run past the image block count (the caller bounds them itself)
};

// Decodes and checks `bytes` (at least kUbiTableBytes of the header page).
// Returns null when the table is served, else the error text.
const char* UbiTableRead(const uint8_t* bytes, const UbiLimits& lim, UbiTable& t);

}  // namespace bbmformat
