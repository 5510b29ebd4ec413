// The remap table page of the three-region layout (2,048 + 128 bytes, written to pages
// 0 and 1 of both table blocks). Blocks are named by their byte address in the
// target's memory window, A(x) = 0xA4000000 + x * 0x20000, every field little-endian:
//
//   0     4     signature 96 96 00 00
//   4     12    0xFF
//   16    4     u32 pool blocks handed out
//   20    8     entry 0, zero (unused)
//   20+8k 8     entry k (k = 1 .. 20): u32 A(replaced block), u32 A(replacement); unused 0
//   188+4b 4    boot flag of block b (b = 0 .. 31): AD DB BA 00 bad, 00 00 00 00 good
//   316   708   0xFF
//   1024  28    BCH-16 parity of bytes 0 .. 1023
//   1052  1032  0xFF
//   2084  28    BCH-16 parity of bytes 1052 .. 2075
//   2112  64    0xFF
#pragma once
#include <cstdint>

namespace bbmformat {

constexpr uint32_t kThreeRegionPageBytes = 2176;
constexpr uint32_t kThreeRegionEntries = 20;
constexpr uint32_t kThreeRegionBootBlocks = 32;

// Block x's address in the target's window.
constexpr uint32_t ThreeRegionAddress(uint32_t block) { return 0xA4000000u + block * 0x20000u; }

// A page with no entries, flags or count: the signature, zeros in 20 .. 315 and in
// both parity fields, 0xFF elsewhere.
void ThreeRegionPageReset(uint8_t* page);
// Entry k (1 .. 20): `replaced` stands in for by `replacement`.
void ThreeRegionEntrySet(uint8_t* page, uint32_t k, uint32_t replaced, uint32_t replacement);
// Boot block b (below 32) bad.
void ThreeRegionBootFlagSet(uint8_t* page, uint32_t b);
// The handed-out count and both parities (the fields are zero before).
void ThreeRegionPageSeal(uint8_t* page, uint32_t handedOut);

}  // namespace bbmformat
