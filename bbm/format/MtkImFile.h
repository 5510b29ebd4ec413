// The MediaTek IM file: the job image that carries its own flash layout. Fields
// little-endian at these image offsets (on a 16-bit part after the two bytes of
// every 16-bit unit are exchanged):
//
//   header (48 bytes at 0, main data)   0 u16 pageSize (main bytes), 2 u16 blockSize
//                                       (KiB of main data per block), 8 u8 ioWidth, 9 u24
//                                       FeatureSet, 12 u16 FDMVer, 14 u16 ECCVer, 16 u32
//                                       IMEXVer, 32 bootTableOffset, 36 imageTableOffset,
//                                       40 ctrlInfoOffset (raw image offsets), 44 u16
//                                       imageCount, 46 u16 bootCount
//   tImage (16 bytes)                   u32 start, blocks, flags, area
//   control info                        u32 size, then size u32 phyBlkIdx
//
// Sector form of a page (the NAND controller's): sector k of 528 bytes holds main
// bytes 512k .. 512k + 511 and spare bytes 16k .. 16k + 15 of the image page, for
// k < page bytes / 528; bytes after the last sector are 0xFF.
#pragma once
#include <cstdint>

namespace bbmformat {

constexpr uint32_t kMtkImHeaderBytes = 48;
constexpr uint32_t kMtkImImageBytes = 16;
constexpr uint32_t kMtkSectorBytes = 528;

struct MtkImHeader {
  uint16_t pageSize;
  uint16_t blockSize;
  uint8_t ioWidth;
  uint32_t featureSet;
  uint16_t fdmVer;
  uint16_t eccVer;
  uint32_t imexVer;
  uint32_t bootTableOffset;
  uint32_t imageTableOffset;
  uint32_t ctrlInfoOffset;
  uint16_t imageCount;
  uint16_t bootCount;
};

struct MtkImImage {
  uint32_t start;
  uint32_t blocks;
  uint32_t flags;
  uint32_t area;
};

// p: 48 / 16 bytes in 8-bit order.
MtkImHeader MtkImHeaderParse(const uint8_t* p);
MtkImImage MtkImImageParse(const uint8_t* p);
// The header's format fields are the ones this scheme reads (FeatureSet 0, FDMVer
// 0x0500, ECCVer 3, IMEXVer 1).
bool MtkImSupported(const MtkImHeader& h);
// Its geometry is the device's.
bool MtkImMatches(const MtkImHeader& h, uint32_t mainBytes, uint32_t pagesPerBlock, uint32_t widthBits);

// ConvertFormat: an image page (main, then spare) into sector form, and back.
void MtkToSectors(uint8_t* sectors, const uint8_t* page, uint32_t pageBytes, uint32_t mainBytes);
void MtkFromSectors(uint8_t* page, const uint8_t* sectors, uint32_t pageBytes, uint32_t mainBytes);

}  // namespace bbmformat
