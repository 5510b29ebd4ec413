// Bad-block map of two bits per block, as the in-band table formats store it:
// block b in byte b / 4 at bits 2 (b mod 4) and 2 (b mod 4) + 1 (block 0 in
// bits 0-1 of byte 0); 11 = good, 00 = bad. Pure functions on byte buffers.
//
//   BlockMap2Bytes(blocks)           bytes a map of `blocks` blocks takes
//   ParseBlockNum(b, byte, mask)     byte = b / 4, mask = all ones but b's two bits
//   BlockMap2Clear(map, blocks)      every block good (0xFF)
//   BlockMap2Mark(map, blocks, b)    b bad (its entry 00); a block past the map is ignored
//   BlockMap2Entry(map, b)           b's two bits (3 good, 0 bad)
#pragma once
#include <cstdint>

namespace bbmformat {

constexpr uint8_t kMap2Good = 3;
constexpr uint8_t kMap2Bad = 0;

constexpr uint32_t BlockMap2Bytes(uint32_t blocks) { return (blocks + 3) / 4; }

inline void ParseBlockNum(uint32_t block, uint32_t& byteIndex, uint8_t& mask) {
  byteIndex = block / 4;
  mask = static_cast<uint8_t>(~(3u << (2 * (block % 4))));
}

void BlockMap2Clear(uint8_t* map, uint32_t blocks);
void BlockMap2Mark(uint8_t* map, uint32_t blocks, uint32_t block);
uint8_t BlockMap2Entry(const uint8_t* map, uint32_t block);

}  // namespace bbmformat
