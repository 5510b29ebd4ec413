#include "bbm/format/BremmickTables.h"

#include <cstring>

namespace bbmformat {

uint32_t BremmickBbtPages(uint32_t devBlocks, uint32_t mainBytes) {
  const uint64_t per = uint64_t{4} * mainBytes;
  return static_cast<uint32_t>((devBlocks + per - 1) / per);
}

uint32_t BremmickBbmPages(uint32_t devBlocks, uint32_t mainBytes, uint32_t mainWords) {
  const uint32_t n = static_cast<uint32_t>(uint64_t{2} * devBlocks / mainBytes);
  return n + (n < 1024 && mainWords > 512 ? 1 : 0);
}

bool BremmickBbtMarkBad(uint8_t* bbt, uint32_t pages, uint32_t pageBytes, uint32_t mainBytes, bool wide, uint32_t blk) {
  const uint32_t page = blk / (4 * mainBytes);
  if (page >= pages) return false;
  uint8_t* main = bbt + uint64_t{page} * pageBytes;
  if (!wide) {
    main[(blk / 4) % mainBytes] &= static_cast<uint8_t>(~(3u << (2 * (blk % 4))));
    return true;
  }
  const uint32_t word = (blk / 8) % (mainBytes / 2);
  const uint32_t bit = 2 * (blk % 8);
  uint8_t& b = main[2 * word + (bit >= 8 ? 0 : 1)];
  b &= static_cast<uint8_t>(~(3u << (bit % 8)));
  return true;
}

bool BremmickBbmSet(uint8_t* bbm, uint32_t pages, uint32_t pageBytes, uint32_t mainBytes, bool wide, uint32_t blk,
                    uint16_t value) {
  const uint32_t page = blk / (mainBytes / 2);
  if (page >= pages) return false;
  uint8_t* slot = bbm + uint64_t{page} * pageBytes + (2 * blk) % mainBytes;
  slot[wide ? 1 : 0] = static_cast<uint8_t>(value);
  slot[wide ? 0 : 1] = static_cast<uint8_t>(value >> 8);
  return true;
}

void BremmickTableMarker(uint8_t* page, uint32_t pageBytes, uint32_t mainBytes, uint32_t k) {
  page[mainBytes + 1] = 0x00;
  std::memcpy(page + pageBytes - 4, kBremmickMarkers[k], 4);
}

}  // namespace bbmformat
