#include "bbm/core/ReadItems.h"

#include <cstring>

#include "frame/ByteOrder.h"

namespace bbmcore {

bool ReadItemsCopy(uint8_t* dst, const uint8_t* src, uint32_t count, uint32_t width) {
  if (width != 8 && width != 16) return false;
  for (uint32_t k = 0; k < count; ++k) {
    uint16_t item;
    std::memcpy(&item, src + 2 * size_t{k}, sizeof item);
    if (width == 8)
      dst[k] = static_cast<uint8_t>(item & 0xFFu);
    else
      PutLE16(dst + 2 * size_t{k}, item);
  }
  return true;
}

}  // namespace bbmcore
