#include "bbm/codec/Compute256.h"

#include <utility>

namespace codec {

void Compute256(const std::uint8_t* data, std::uint8_t* ecc3) {
  using namespace hamming;
  HammingStoreLe(kCompute256, HammingValue(kCompute256, ParitiesOf(data, 256)), ecc3);
}

void ECC_Monahans_2_3BByte(const std::uint8_t* sector, std::uint8_t* ecc) {
  for (int h = 0; h < 2; ++h) {
    std::uint8_t half[256];
    for (int m = 0; m < 256; m += 2) {
      half[m] = sector[256 * h + m + 1];
      half[m + 1] = sector[256 * h + m];
    }
    Compute256(half, ecc + 3 * h);
  }
}

}  // namespace codec
