#include "bbm/format/HeaderedBbt.h"

#include <cstring>

#include "frame/ByteOrder.h"

namespace bbmformat {

void HeaderedBbtHeader(uint8_t* page, uint32_t pageBytes, uint32_t copy, uint32_t size, uint32_t badCount,
                       uint32_t zeroBytes) {
  std::memset(page, 0xFF, pageBytes);
  std::memset(page, 0x00, zeroBytes < pageBytes ? zeroBytes : pageBytes);
  std::memcpy(page, "BBT", 3);
  PutLE32(page + 8, copy);
  PutLE32(page + 12, size);
  PutLE32(page + 16, badCount);
}

bool HeaderedBbtMapPage(uint8_t* page, uint32_t pageBytes, const uint8_t* map, uint32_t mapBytes) {
  if (mapBytes > pageBytes) return false;
  std::memset(page, 0xFF, pageBytes);
  std::memcpy(page, map, mapBytes);
  return true;
}

bool HeaderedBbtHeaderRead(const uint8_t* page, uint32_t* copy, uint32_t* size, uint32_t* badCount) {
  if (std::memcmp(page, "BBT", 4) != 0) return false;
  *copy = GetLE32(page + 8);
  *size = GetLE32(page + 12);
  *badCount = GetLE32(page + 16);
  return true;
}

}  // namespace bbmformat
