// The pool-control structures an XSR/GBBM block-management layer reads from the
// reserved block area (RBA) at the end of the device: PCB headers, block maps,
// the partition-information and EPIA pages, their spare bytes, and the choice of
// system and replacement blocks. Pure functions on buffers; every multi-byte field
// is little-endian.
//
// Areas: locked UBA start .. unlocked start - 1 (blocks below the UBA start count as
// locked), unlocked .. RBA start - 1, RBA start .. last device block.
//
// System blocks (AssignPool), logical D + k is system block k:
//   version 2    UPCB#1, UPCB#2 the two lowest good RBA blocks, LPCB the highest good
//                block of the device
//   version 2.2  R0, R1, UPCB#1, UPCB#2 the four lowest good RBA blocks, LPCB#1 the
//                highest good block, LPCB#2 the next good block below it
// Replacements, in list order: a locked-area bad block takes the highest good block
// still free below the LPCB blocks, an unlocked-area one the lowest still free above
// the UPCB blocks, a listed RBA block keeps its own number. The two allocations
// meeting is the pool's overflow.
//
// PCB header (20 bytes): signature (8 ASCII bytes), u16 1, u16 partner block, 8 x 00.
// Map segment (512 bytes): 4-byte header (fe fc 01 00 or fe fc 00 00), then up to
// 127 entries {u16 bad block, u16 replacement - RBA start}, then 0xFF.
// Partition page: "XSRPARTI" (or "PARTI" and three 0x00 on a page of 0x00), u32 version, u32 count, count x {ID,
// attribute, start, length} (u32 each), at most 31 entries. EPIA page: u32 ID, u32 size, two text fields of 252 bytes
// at 8 and 260: the text up to its terminator, at most 252 bytes, the rest 0xFF (a missing text all 0xFF).
//
// Spare of a 512-byte page with 16 spare bytes (SetSpareAreaValues): E0 E1 E2 the
// uncomplemented 3-byte code of the 512 main bytes (EccGen3);
//   unlocked header   u24 page number RBA start x pages, FE FF FF E0 E1 E2 00 00 FF..
//   locked header     the same with (device blocks - 1) x pages
//   unlocked map      the same with RBA start x pages + 2
//   locked map, second unlocked header, EPIA page: FE FF FF E0 E1 E2 00 00 FF..
//   partition page    nothing (all 0xFF)
// Spare of larger pages (SetSpareAreaValuesLargeDW): FF FF FF FF FF FE FF FF, then FF.
#pragma once
#include <cstdint>

#include "bbm/BadBlockMgr.h"

namespace xsr {

enum class Version : uint8_t { kV2, kV22 };

enum Special : uint8_t {
  kUnlockedHeader = 0,
  kPartitionPage = 1,
  kLockedHeader = 2,
  kUnlockedMap = 3,
  kLockedMap = 4,
  kSecondUnlockedHeader = 5,
  kEpiaPage = 6,
};

constexpr uint32_t kSectorBytes = 512;
constexpr uint32_t kSegmentEntries = 127;
constexpr uint32_t kMaxPartitions = 31;
constexpr uint32_t kEpiaTextBytes = 252;
constexpr uint8_t kMapHeader[4] = {0xFE, 0xFC, 0x01, 0x00};
constexpr uint8_t kLockedMapHeaderZero[4] = {0xFE, 0xFC, 0x00, 0x00};

struct Areas {
  uint32_t devBlocks;
  uint32_t unlockedStart;
  uint32_t rbaStart;
  uint32_t lockedFrom = 0;  // listed blocks below it are left alone
};

constexpr int SystemBlockCount(Version v) { return v == Version::kV2 ? 3 : 6; }

// One DUT's system blocks (SystemBlockCount(v) of them, logical order) and the
// repl_blk word of every list entry. False when the two allocations met.
bool AssignPool(BadBlockMgr::BadBlkTable* list, uint32_t count, const Areas& a, Version v, uint32_t* sys);

void PcbHeader(uint8_t* image, const char* signature, uint32_t partner);

// Entries of the list entries with from <= bad < to, in list order, into `segments`
// consecutive 512-byte segments, 127 each, each with its header. Returns the number
// of entries written.
uint32_t BlockMap(uint8_t* image, uint32_t segments, const uint8_t* header, const BadBlockMgr::BadBlkTable* list,
                  uint32_t count, uint32_t from, uint32_t to, uint32_t rbaStart);

struct Partition {
  uint32_t id, attribute, start, length;
};
// signature: 8 bytes ("XSRPARTI", or "PARTI" and three 0x00).
void PartitionPage(uint8_t* image, uint32_t version, const Partition* parts, uint32_t count,
                   const char* signature = "XSRPARTI");

// text1/text2: null-terminated or null (missing).
void EpiaPage(uint8_t* image, uint32_t id, uint32_t size, const char* text1, const char* text2);

struct SpareContext {
  uint32_t rbaStart;
  uint32_t devBlocks;
  uint32_t pagesPerBlock;
};
// spare: 16 bytes after the 512 main bytes of image.
void SetSpareAreaValues(const uint8_t* image, uint8_t* spare, uint8_t special, const SpareContext& c);
void SetSpareAreaValuesLargeDW(uint8_t* spare);

// Exchanges the two bytes of every 16-bit word.
void Swap16(uint8_t* p, uint32_t bytes);

// A composed page of four 512-byte sectors, their four 16-byte spare segments at
// byte 2,048, and 0xFF in the rest of its pageBytes. Sector s is segment
// src[s].segment of page image src[s].image (null: a 0xFF sector with a 0xFF spare
// segment; kHeaderOnly: the image's first four bytes, the map header, on 0xFF), its
// spare segment the image's first 16 spare bytes (at imageMainBytes). With `codes`,
// bytes 8..10 of the segment of every sector that is not 0xFF carry its complemented
// 3-byte code.
constexpr int kHeaderOnly = -1;
struct SectorSource {
  const uint8_t* image;
  int segment;
};
void ComposePage(uint8_t* out, uint32_t pageBytes, uint32_t imageMainBytes, const SectorSource src[4], bool codes);

// Sectors 0 and 1 of a page of `mainBytes` main bytes, and their spare segments at
// mainBytes, both become the first sector and spare segment of the header image `hdr`
// (its spare also at mainBytes); the rest of the page is kept.
void OverlayHeader(uint8_t* page, uint32_t mainBytes, const uint8_t* hdr);

// A page of 512 words on a 16-bit part: the image whole, its first 512 bytes again at
// byte 512.
void ComposeDoubled(uint8_t* out, const uint8_t* image, uint32_t pageBytes);

}  // namespace xsr
