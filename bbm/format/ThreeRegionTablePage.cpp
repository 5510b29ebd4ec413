#include "bbm/format/ThreeRegionTablePage.h"

#include <cstring>

#include "bbm/codec/Bch16M14.h"
#include "frame/ByteOrder.h"

namespace bbmformat {

void ThreeRegionPageReset(uint8_t* page) {
  std::memset(page, 0xFF, kThreeRegionPageBytes);
  const uint8_t signature[4] = {0x96, 0x96, 0x00, 0x00};
  std::memcpy(page, signature, 4);
  std::memset(page + 20, 0x00, 316 - 20);
  std::memset(page + 1024, 0x00, Bch16M14::kParityBytes);
  std::memset(page + 2084, 0x00, Bch16M14::kParityBytes);
}

void ThreeRegionEntrySet(uint8_t* page, uint32_t k, uint32_t replaced, uint32_t replacement) {
  PutLE32(page + 20 + 8 * k, ThreeRegionAddress(replaced));
  PutLE32(page + 24 + 8 * k, ThreeRegionAddress(replacement));
}

void ThreeRegionBootFlagSet(uint8_t* page, uint32_t b) {
  const uint8_t flag[4] = {0xAD, 0xDB, 0xBA, 0x00};
  std::memcpy(page + 188 + 4 * b, flag, 4);
}

void ThreeRegionPageSeal(uint8_t* page, uint32_t handedOut) {
  PutLE32(page + 16, handedOut);
  Bch16M14::ECC_Calculate(page, page + 1024);
  Bch16M14::ECC_Calculate(page + 1052, page + 2084);
}

}  // namespace bbmformat
