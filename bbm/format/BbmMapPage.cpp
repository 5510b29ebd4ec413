#include "bbm/format/BbmMapPage.h"

#include <cstring>

#include "frame/ByteOrder.h"

namespace bbmformat {

namespace {
constexpr uint8_t kMagic[4] = {0x0E, 0xC7, 0xB3, 0x5D};
}  // namespace

uint32_t BbmMapPageSum(const uint8_t* page) {
  uint32_t sum = 0;
  for (uint32_t k = 0; k < 127; ++k) sum += GetLE32(page + 4 * k);
  return sum;
}

void BbmMapPageWrite(uint8_t* page, uint32_t sequence, uint32_t index, const uint32_t* entries, uint32_t count) {
  std::memcpy(page, kMagic, 4);
  PutLE32(page + 4, sequence);
  PutLE32(page + 8, index);
  for (uint32_t k = 0; k < kBbmMapEntries; ++k) {
    const uint64_t e = uint64_t{index} * kBbmMapEntries + k;
    PutLE32(page + 12 + 4 * k, e < count ? entries[e] : kBbmNoPoolBlock);
  }
  std::memset(page + 492, 0x00, 16);
  PutLE32(page + 508, BbmMapPageSum(page));
}

}  // namespace bbmformat
