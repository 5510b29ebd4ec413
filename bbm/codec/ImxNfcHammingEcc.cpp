#include "bbm/codec/ImxNfcHammingEcc.h"

#include <cstdint>

#include "bbm/codec/HammingCodes.h"

namespace ImxNfcHammingEcc {

unsigned long make_ecc_512byte(const unsigned char* data) {
  using namespace codec::hamming;
  return HammingValue(kImxNfc512, ParitiesOf(data, 512));
}

unsigned long make_ecc_3byte(const unsigned char* spare) {
  using namespace codec::hamming;
  return HammingValue(kImxNfc3, ParitiesOf(spare, 3));
}

void parity_code(unsigned char value, int out[9]) {
  int all = 0;
  for (int k = 0; k < 8; ++k) {
    out[k] = (value >> k) & 1;
    all ^= out[k];
  }
  out[8] = all;
}

void SealChunk(unsigned char* chunk) {
  const unsigned long d = make_ecc_512byte(chunk);
  chunk[518] = static_cast<unsigned char>(d);
  chunk[519] = static_cast<unsigned char>(d >> 8);
  chunk[520] = static_cast<unsigned char>(d >> 16);
  const unsigned long s = make_ecc_3byte(chunk + 512);
  chunk[521] = static_cast<unsigned char>(s);
  chunk[522] = static_cast<unsigned char>(s >> 8);
}

}  // namespace ImxNfcHammingEcc
