#include "bbm/format/BbmTablePage.h"

#include <cstring>

#include "bbm/BBMgr_ECC.h"
#include "bbm/codec/Checksum.h"
#include "frame/ByteOrder.h"

namespace bbmformat {

namespace {
constexpr uint32_t kBbtAt = 32;
constexpr uint32_t kRgtAt = 372;
}  // namespace

void BbmTablePageWrite(uint8_t* main, uint32_t mainBytes, const uint8_t* bbt, const uint16_t* rgt) {
  std::memset(main, 0xFF, mainBytes);
  const uint8_t magic[4] = {0x42, 0x42, 0x4D, 0x00};
  std::memcpy(main, magic, 4);
  PutLE32(main + 4, kBbtAt);
  PutLE32(main + 8, kRgtAt);
  PutLE16(main + 12, kBbmTableBlocks);
  PutLE16(main + 14, 50);
  PutLE16(main + 16, 260);
  PutLE16(main + 18, 60);
  std::memcpy(main + kBbtAt, bbt, kBbmTableBlocks);
  for (uint32_t b = 0; b < kBbmTableBlocks; ++b) PutLE16(main + kRgtAt + 2 * b, rgt[b]);
  PutLE32(main + 20, codec::ByteSum32(main + kBbtAt, kBbmTableBlocks));
  PutLE32(main + 24, codec::ByteSum32(main + kRgtAt, 2 * kBbmTableBlocks));
  PutLE32(main + 28, codec::ByteSum32(main, 28));
}

void BbmTableSpareWrite(uint8_t* spare, uint32_t spareBytes, const uint8_t* main, uint32_t mainBytes) {
  std::memset(spare, 0xFF, spareBytes);
  spare[6] = 'B';
  spare[7] = 'M';
  PutLE16(spare + 8, 0);
  PutLE32(spare + 12, kBbmTableUsed);
  const uint32_t sectors = mainBytes / 512;
  for (uint32_t s = 0; s < sectors; ++s) EccGen_S(main + 512 * s, spare + 2 + s * (spareBytes / sectors));
  PutLE16(spare + spareBytes - 2, static_cast<uint16_t>(codec::ByteSum32(spare, spareBytes - 2)));
}

}  // namespace bbmformat
