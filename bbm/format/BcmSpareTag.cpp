#include "bbm/format/BcmSpareTag.h"

#include <cstring>

#include "bbm/codec/HammingCodes.h"

namespace ffx {

namespace {

constexpr uint8_t kTag[4] = {0x42, 0x64, 0xD9, 0x12};

void ChunkCodesPut(const uint8_t* main, uint32_t mainBytes, uint8_t* spare, uint32_t s) {
  for (uint32_t c = 0; c < mainBytes / 512; ++c) {
    const uint32_t v = NANDCalcSwEcc(main + 512 * c, 512);
    for (uint32_t k = 0; k < 3; ++k) spare[s + 3 * c + k] = static_cast<uint8_t>(~(v >> (8 * k)));
  }
}

}  // namespace

uint32_t BcmTagBytes(uint32_t mainBytes) { return mainBytes == 512 ? 8 : mainBytes == 2048 ? 32 : 0; }

uint64_t BcmStampEnd(uint32_t mainBytes, uint32_t s, BcmTagCode code) {
  return uint64_t{s} + 3 * (mainBytes / 512) + (code == BcmTagCode::kComputed ? 2 : 0);
}

void BcmSpareTagPut(uint8_t* page, uint32_t mainBytes, uint32_t s, BcmTagCode code) {
  uint8_t* spare = page + mainBytes;
  const bool small = mainBytes == 512;
  const bool fixed = code == BcmTagCode::kFixed;
  if (small) {
    std::memcpy(spare, kTag, 4);
    spare[4] = 0x0F;
    if (fixed) spare[5] = 0xFF;
  } else {
    if (fixed) spare[0] = 0xFF;
    spare[1] = 0x0F;
    std::memcpy(spare + 2, kTag, 4);
  }
  if (fixed) {
    const uint32_t at = small ? 11 : 44;
    spare[at] = spare[at + 1] = 0xC2;
    ChunkCodesPut(page, mainBytes, spare, s);
    return;
  }
  ChunkCodesPut(page, mainBytes, spare, s);
  uint8_t block[512];
  std::memset(block, 0xFF, sizeof block);
  std::memcpy(block, spare, BcmTagBytes(mainBytes));
  const uint32_t v = NANDCalcSwEcc(block, sizeof block);
  const uint32_t u = s + 3 * (mainBytes / 512);
  spare[u] = static_cast<uint8_t>(~v);
  spare[u + 1] = static_cast<uint8_t>(~(v >> 12));
}

}  // namespace ffx
