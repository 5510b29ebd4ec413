#include "bbm/format/BlockMap2.h"

#include <cstring>

namespace bbmformat {

void BlockMap2Clear(uint8_t* map, uint32_t blocks) { std::memset(map, 0xFF, BlockMap2Bytes(blocks)); }

void BlockMap2Mark(uint8_t* map, uint32_t blocks, uint32_t block) {
  if (block >= blocks) return;
  uint32_t byte = 0;
  uint8_t mask = 0;
  ParseBlockNum(block, byte, mask);
  map[byte] &= mask;
}

uint8_t BlockMap2Entry(const uint8_t* map, uint32_t block) {
  return static_cast<uint8_t>((map[block / 4] >> (2 * (block % 4))) & 3u);
}

}  // namespace bbmformat
