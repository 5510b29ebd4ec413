#include "bbm/format/LinuxMtdBbt.h"

#include <cstring>

#include "bbm/codec/Bch4M13.h"

namespace bbmformat {

namespace {

const char* Pattern(bool mirror) { return mirror ? "1tbB" : "Bbt0"; }

// Where map byte `k` lies in the page: chunk 0's first 512 bytes, then the
// 520-byte data areas of the following chunks.
uint32_t MapByteAt(uint32_t k) {
  if (k < kImx51PatternAt) return k;
  const uint32_t rest = k - kImx51PatternAt;
  return kImx51Chunk * (1 + rest / kImx51ChunkData) + rest % kImx51ChunkData;
}

}  // namespace

void MtdBbtPatternPut(uint8_t* at, bool mirror) {
  std::memcpy(at, Pattern(mirror), 4);
  at[4] = kMtdBbtVersion;
  at[5] = at[6] = at[7] = 0xFF;
}

bool MtdBbtPatternIs(const uint8_t* at, bool mirror) { return std::memcmp(at, Pattern(mirror), 4) == 0; }

uint32_t MtdBbtImx51Capacity(uint32_t pageBytes) {
  const uint32_t chunks = pageBytes / kImx51Chunk;
  return chunks == 0 ? 0 : kImx51PatternAt + (chunks - 1) * kImx51ChunkData;
}

bool MtdBbtImx51PageBuild(uint8_t* page, uint32_t pageBytes, const uint8_t* map, uint32_t mapBytes, bool mirror) {
  if (mapBytes > MtdBbtImx51Capacity(pageBytes)) return false;
  std::memset(page, 0xFF, pageBytes);
  for (uint32_t k = 0; k < mapBytes; ++k) page[MapByteAt(k)] = map[k];
  MtdBbtPatternPut(page + kImx51PatternAt, mirror);
  for (uint32_t c = 0; c + kImx51Chunk <= pageBytes; c += kImx51Chunk) {
    Bch4M13::ECC_Skip_iMX51_8BYTE(page + c, page + c + kImx51ChunkData);
  }
  return true;
}

bool MtdBbtImx51PageMap(const uint8_t* page, uint32_t pageBytes, uint8_t* map, uint32_t mapBytes) {
  if (mapBytes > MtdBbtImx51Capacity(pageBytes)) return false;
  for (uint32_t k = 0; k < mapBytes; ++k) map[k] = page[MapByteAt(k)];
  return true;
}

}  // namespace bbmformat
