#include "bbm/format/MpBbtTablePage.h"

#include <cstring>

#include "bbm/codec/BCH12.h"
#include "frame/ByteOrder.h"

namespace bbmformat {

void MpBbtTableImage(uint8_t* image, const uint32_t* bad, uint32_t used, const uint32_t* pool, uint32_t poolCount) {
  std::memset(image, 0xFF, kMpBbtImageBytes);
  for (uint32_t k = 0; k < poolCount; ++k) {
    uint8_t* e = image + 8 * k;
    const bool isUsed = k < used;
    PutLE16(e, isUsed ? 0x0000 : 0xEEEE);
    PutLE16(e + 2, isUsed ? static_cast<uint16_t>(bad[k]) : 0xFFFE);
    PutLE16(e + 4, 0x0000);
    PutLE16(e + 6, static_cast<uint16_t>(pool[k]));
  }
}

void MpBbtRawPage(uint8_t* page, const uint8_t* image) {
  std::memset(page, 0xFF, kMpBbtPageBytes);
  for (uint32_t q = 0; q < 4; ++q) {
    uint8_t* s = page + kMpBbtSector * q;
    std::memcpy(s, image + 512 * q, 512);
    if (q == 0) s[512] = s[513] = kMpBbtMark;
    BCH12::Encode(s, BCH12::kSectorDataBytes, s + BCH12::kSectorDataBytes);
  }
}

}  // namespace bbmformat
