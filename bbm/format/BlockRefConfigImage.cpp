#include "bbm/format/BlockRefConfigImage.h"

#include "frame/ByteOrder.h"

namespace bbmformat {

namespace {
constexpr uint8_t kMagic[4] = {0xB1, 0xB1, 0x0D, 0x40};
}

uint32_t ConfigMagicMismatch(const uint8_t* image) {
  for (uint32_t i = 0; i < 4; ++i)
    if (image[i] != kMagic[i]) return i;
  return 4;
}

ConfigEntry ConfigEntryGet(const uint8_t* image, uint32_t j, uint32_t chunkBytes) {
  return ConfigEntry{GetLE32(image + ConfigEntryFlagOffset(j, chunkBytes)),
                     GetLE32(image + ConfigEntryBlockOffset(j, chunkBytes))};
}

void ConfigEntryBlockSet(uint8_t* image, uint32_t j, uint32_t chunkBytes, uint32_t block) {
  PutLE32(image + ConfigEntryBlockOffset(j, chunkBytes), block);
}

uint32_t ConfigReserveGet(const uint8_t* image) { return GetLE32(image + kConfigReserveOffset); }
void ConfigReserveSet(uint8_t* image, uint32_t block) { PutLE32(image + kConfigReserveOffset, block); }
void ConfigBadCountSet(uint8_t* image, uint32_t count) { PutLE32(image + kConfigBadCountOffset, count); }

}  // namespace bbmformat
