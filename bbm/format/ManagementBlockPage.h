// The management page of the Cordawind2 handset layouts (schemes 51 and 65):
// one page per socket, page 0 of logical blocks 0 and 65. Offsets from the
// start of the main area; block addresses are u32 big-endian, block x bytes of
// main area per block.
//
//   0     10  "Cordawind2", no terminator
//   10 + 4 s       slot s, s = 0 .. 26 (the layout fills 0 .. 25 or 0 .. 26)
//   124   4   ECC word of bytes 0 .. 127 (tools_calculate_ecc, big-endian),
//             computed while bytes 124 .. 127 are 0xFF
//   128 + 4 (s - 100)   slot s, s = 100 .. 129 (language groups)
//   252   4   ECC word of bytes 128 .. 255
//   256 + 4 k      k-th listed bad block (slot 200 + k)
//   everything else 0xFF, the spare area included
#pragma once
#include <cstdint>

namespace bbmformat {

constexpr uint32_t kMgmtListOffset = 256;

// Byte offset of slot s: < 100 from 10, 100 .. 199 from 128, 200 on from 256.
uint32_t MgmtSlotOffset(uint32_t slot);
// The page (pageBytes) filled with 0xFF and the signature.
void MgmtPageReset(uint8_t* page, uint32_t pageBytes);
void MgmtSlotPut(uint8_t* page, uint32_t slot, uint32_t address);
// ECC word of page bytes 0 .. 127 at 124 (which 0) or 128 .. 255 at 252.
void MgmtPageSeal(uint8_t* page, uint32_t which);
// How many bad-block entries a main area of mainBytes holds.
uint32_t MgmtListCapacity(uint32_t mainBytes);

}  // namespace bbmformat
