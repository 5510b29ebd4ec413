#include "bbm/codec/MtkYvdSpareEcc.h"

#include "bbm/codec/HammingCodes.h"

namespace codec {

void UpdateECCLargeBlk(const uint8_t* main, uint8_t* spare) {
  for (uint32_t j = 0; j < kYvdCodedMainBytes / 256; ++j) {
    const uint8_t* chunk = main + 256 * j;
    const uint16_t p1 = calculate_ecc1(chunk), p2 = calculate_ecc2(chunk);
    uint8_t* at = spare + 16 * (j / 2) + 8 + 4 * (j % 2);
    at[0] = static_cast<uint8_t>(p1);
    at[1] = static_cast<uint8_t>(p1 >> 8);
    at[2] = static_cast<uint8_t>(p2);
    at[3] = static_cast<uint8_t>(p2 >> 8);
  }
}

}  // namespace codec
