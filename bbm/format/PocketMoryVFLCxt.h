// The VFL context record a PocketMory file system reads to learn its bad blocks and
// their pool replacements, and the two generated pages that carry the record and the
// TOC status (their spare by bbm/codec/PocketMorySpareEcc.h).
//
// Record, 2,012 bytes, every field little-endian:
//   0     4     u32 bank
//   4     130   65 u16 context blocks: q .. q + 9 (q = partition 7's Start / plane factor), then 0xFFFF
//   134   2     u16 0
//   136   4     u32 0xFFFFFFFF
//   140   4     u32 context index
//   144   2     u16 bad blocks counted
//   146   4     two u16 0
//   150   2     u16 usable count
//   152   1600  800 u16: entry u for pool block Start_6 + u: 0xFFFF bad, 0 free, else the
//               bank-relative block it replaces
//   1752  256   bad-group bitmap: bit 7 - ((b >> 3) & 7) of byte b >> 6 cleared per bad block b
//   2008  4     TOC status: 1 candidate bad, 0 good, 0xFF not reached
//
// TOC-status page: main bytes 0 .. 3 the TOC status, the rest 0xFF; spare kind 0.
// VFL-context page: the record, the rest of the main area 0x00; spare kind 1.
#pragma once
#include <cstdint>

namespace bbmformat {

constexpr uint32_t kVflCxtBytes = 2012;
constexpr uint32_t kVflCxtEntries = 800;
constexpr uint32_t kVflCxtBitmapBlocks = 256 * 64;  // blocks the bitmap covers

struct PocketMoryVFLCxt {
  uint32_t bank = 0;
  uint16_t contextBlocks[65] = {};
  uint32_t contextIndex = 3;
  uint16_t badCount = 0;
  uint16_t usableCount = 0;
  uint16_t table[kVflCxtEntries] = {};
  uint8_t bitmap[256] = {};
  uint8_t tocStatus[4] = {};
};

// The record's bad-group bit of block b (< kVflCxtBitmapBlocks) cleared.
void VflCxtMarkBad(PocketMoryVFLCxt& c, uint32_t b);

void VflCxtWrite(uint8_t* out, const PocketMoryVFLCxt& c);

// The two pages (mainBytes + spareBytes, spare at least the layout's); false when the
// spare is too short for it.
bool PocketMoryTocStatusPage(uint8_t* page, uint32_t mainBytes, uint32_t spareBytes, const PocketMoryVFLCxt& c);
bool PocketMoryVflContextPage(uint8_t* page, uint32_t mainBytes, uint32_t spareBytes, const PocketMoryVFLCxt& c);

}  // namespace bbmformat
