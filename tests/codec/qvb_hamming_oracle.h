// The 3-byte chunk code of the QVB configuration page as its format states
// it, on 256 little-endian 16-bit words: LP(k, v) over the words whose index
// has bit k = v, CP(m, v) over the bit positions whose bit m is v, each
// complemented.
#pragma once
#include <cstdint>

namespace qvb {

inline uint32_t Code256Words(const uint8_t* data) {
  int lp[8][2] = {}, cp[4][2] = {};
  for (int w = 0; w < 256; ++w) {
    const unsigned word = data[2 * w] | data[2 * w + 1] << 8;
    for (int b = 0; b < 16; ++b) {
      const int bit = (word >> b) & 1;
      for (int k = 0; k < 8; ++k) lp[k][(w >> k) & 1] ^= bit;
      for (int m = 0; m < 4; ++m) cp[m][(b >> m) & 1] ^= bit;
    }
  }
  uint32_t r = 0;
  for (int k = 0; k < 8; ++k) r |= uint32_t(!lp[k][0]) << (2 * k) | uint32_t(!lp[k][1]) << (2 * k + 1);
  for (int m = 0; m < 4; ++m) r |= uint32_t(!cp[m][0]) << (16 + 2 * m) | uint32_t(!cp[m][1]) << (17 + 2 * m);
  return r;
}

}  // namespace qvb
