// The target's configuration image the i.MX boot schemes keep in the top
// blocks: eight raw pages (16,896 bytes on 2,112-byte pages) of interleaved
// chunks, 512 data bytes then the chunk's spare (16 bytes: 528-byte chunks,
// 26: 538). Offsets are raw offsets from the start of page 0; words are
// little-endian. Pure functions on byte buffers; re-sealing the chunks is the
// scheme's.
//
//   0-3     magic B1 B1 0D 40
//   52-55   reserve pointer: the first block of the unprogrammed reserve
//   68-71   the socket's listed bad-block count
//   entry j (0-15), 48 bytes at data offset 96 + 48 j: +4 flag word, +8 block
//           number; an entry whose flag word is 0x000000FF is not translated
#pragma once
#include <cstdint>

namespace bbmformat {

constexpr uint32_t kConfigImagePages = 8;
constexpr uint32_t kConfigReserveOffset = 52;
constexpr uint32_t kConfigBadCountOffset = 68;
constexpr uint32_t kConfigEntries = 16;
constexpr uint32_t kConfigKeepFlag = 0x000000FF;
constexpr uint32_t kConfigChunkData = 512;

struct ConfigEntry {
  uint32_t flag;
  uint32_t block;
};

// Raw offset of data offset `data` in chunks of `chunkBytes` (528 or 538).
constexpr uint32_t ConfigRawOffset(uint32_t data, uint32_t chunkBytes) {
  return data + data / kConfigChunkData * (chunkBytes - kConfigChunkData);
}
// Raw offsets of entry j's flag and block words.
constexpr uint32_t ConfigEntryFlagOffset(uint32_t j, uint32_t chunkBytes) {
  return ConfigRawOffset(96 + 48 * j, chunkBytes) + 4;
}
constexpr uint32_t ConfigEntryBlockOffset(uint32_t j, uint32_t chunkBytes) {
  return ConfigRawOffset(96 + 48 * j, chunkBytes) + 8;
}

// Index of the first byte that differs from the magic, 4 when all match.
uint32_t ConfigMagicMismatch(const uint8_t* image);
ConfigEntry ConfigEntryGet(const uint8_t* image, uint32_t j, uint32_t chunkBytes);
inline bool ConfigEntryTranslated(const ConfigEntry& e) { return e.flag != kConfigKeepFlag; }
void ConfigEntryBlockSet(uint8_t* image, uint32_t j, uint32_t chunkBytes, uint32_t block);
uint32_t ConfigReserveGet(const uint8_t* image);
void ConfigReserveSet(uint8_t* image, uint32_t block);
void ConfigBadCountSet(uint8_t* image, uint32_t count);

}  // namespace bbmformat
