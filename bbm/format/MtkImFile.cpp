#include "bbm/format/MtkImFile.h"

#include <cstring>

#include "frame/ByteOrder.h"

namespace bbmformat {

MtkImHeader MtkImHeaderParse(const uint8_t* p) {
  MtkImHeader h;
  h.pageSize = GetLE16(p);
  h.blockSize = GetLE16(p + 2);
  h.ioWidth = p[8];
  h.featureSet = static_cast<uint32_t>(p[9]) | static_cast<uint32_t>(p[10]) << 8 | static_cast<uint32_t>(p[11]) << 16;
  h.fdmVer = GetLE16(p + 12);
  h.eccVer = GetLE16(p + 14);
  h.imexVer = GetLE32(p + 16);
  h.bootTableOffset = GetLE32(p + 32);
  h.imageTableOffset = GetLE32(p + 36);
  h.ctrlInfoOffset = GetLE32(p + 40);
  h.imageCount = GetLE16(p + 44);
  h.bootCount = GetLE16(p + 46);
  return h;
}

MtkImImage MtkImImageParse(const uint8_t* p) { return {GetLE32(p), GetLE32(p + 4), GetLE32(p + 8), GetLE32(p + 12)}; }

bool MtkImSupported(const MtkImHeader& h) {
  return h.featureSet == 0 && h.fdmVer == 0x0500 && h.eccVer == 3 && h.imexVer == 1;
}

bool MtkImMatches(const MtkImHeader& h, uint32_t mainBytes, uint32_t pagesPerBlock, uint32_t widthBits) {
  return h.pageSize == mainBytes && h.blockSize == uint64_t{mainBytes} * pagesPerBlock / 1024 && h.ioWidth == widthBits;
}

void MtkToSectors(uint8_t* sectors, const uint8_t* page, uint32_t pageBytes, uint32_t mainBytes) {
  std::memset(sectors, 0xFF, pageBytes);
  for (uint32_t k = 0; k < pageBytes / kMtkSectorBytes; ++k) {
    std::memcpy(sectors + kMtkSectorBytes * k, page + 512 * k, 512);
    std::memcpy(sectors + kMtkSectorBytes * k + 512, page + mainBytes + 16 * k, 16);
  }
}

void MtkFromSectors(uint8_t* page, const uint8_t* sectors, uint32_t pageBytes, uint32_t mainBytes) {
  std::memset(page, 0xFF, pageBytes);
  for (uint32_t k = 0; k < pageBytes / kMtkSectorBytes; ++k) {
    std::memcpy(page + 512 * k, sectors + kMtkSectorBytes * k, 512);
    std::memcpy(page + mainBytes + 16 * k, sectors + kMtkSectorBytes * k + 512, 16);
  }
}

}  // namespace bbmformat
