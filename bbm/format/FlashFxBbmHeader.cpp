#include "bbm/format/FlashFxBbmHeader.h"

#include <cstring>

#include "bbm/codec/Crc32.h"
#include "frame/ByteOrder.h"

namespace ffx {

uint8_t PageSizeExponent(uint32_t mainBytes) {
  uint8_t n = 1;
  while (n < 31 && (1u << n) < mainBytes) ++n;
  return n;
}

void BbmHeaderStart(uint8_t* h, const BbmHeaderFields& f) {
  std::memset(h, 0xFF, BbmHeaderBytes(f.reserved));
  std::memcpy(h, "dBBM5.00", 8);
  PutLE32(h + 8, f.serial);
  PutLE32(h + 12, 12);
  PutLE16(h + 16, static_cast<uint16_t>(f.pagesPerBlock));
  h[18] = PageSizeExponent(f.mainBytes);
  h[19] = 0;
  PutLE16(h + 20, static_cast<uint16_t>(f.reserved));
  PutLE16(h + 22, 0);
  PutLE32(h + 24, f.devBlocks - f.reserved);
  PutLE32(h + 28, f.reserved);
  PutLE32(h + 32, 1);
  PutLE32(h + 36, f.recordedBlock & 0x00FFFFFFu);
  PutLE32(h + 40, 0);
  PutLE32(h + 44, 0);
}

bool BbmHeaderEntryPut(uint8_t* h, uint32_t reserved, uint32_t k, uint32_t value) {
  if (k < 1 || k > reserved) return false;
  PutLE32(h + kBbmHeaderFixedBytes + 4 * (k - 1), value);
  return true;
}

void BbmHeaderSeal(uint8_t* h, uint32_t reserved) {
  PutLE32(h + 44, 0);
  const uint32_t crc = ~Crc32::crc32(0xFFFFFFFFu, h, static_cast<int>(BbmHeaderBytes(reserved)));
  PutLE32(h + 44, crc);
}

}  // namespace ffx
