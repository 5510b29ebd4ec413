// The Bch4M13 t = 4 parity of a 520-byte chunk, bit by bit as the code is
// described: 16-bit little-endian words from bit 15 down, every bit
// inverted, a 52-bit division register, the parity inverted and padded with
// twelve one-bits, packed the same way.
#pragma once
#include <array>
#include <cstdint>

namespace bch4ref {

inline std::array<uint8_t, 8> Parity(const uint8_t* data) {
  static const char* const kGen = "11010101011000011101010111000010000011000100101000101";
  unsigned r[52] = {};
  for (unsigned w = 0; w < 260; ++w) {
    const unsigned word = data[2 * w] | unsigned{data[2 * w + 1]} << 8;
    for (int bit = 15; bit >= 0; --bit) {
      const unsigned u = ((word >> bit) & 1u) ^ 1u;
      const unsigned f = u ^ r[51];
      for (int i = 51; i >= 1; --i) r[i] = r[i - 1] ^ (f & unsigned(kGen[i] - '0'));
      r[0] = f & unsigned(kGen[0] - '0');
    }
  }
  unsigned seq[64];
  for (int k = 0; k < 52; ++k) seq[k] = r[51 - k] ^ 1u;
  for (int k = 52; k < 64; ++k) seq[k] = 1;
  std::array<uint8_t, 8> out{};
  for (int w = 0; w < 4; ++w) {
    unsigned word = 0;
    for (int k = 0; k < 16; ++k) word |= seq[16 * w + k] << (15 - k);
    out[2 * w] = static_cast<uint8_t>(word);
    out[2 * w + 1] = static_cast<uint8_t>(word >> 8);
  }
  return out;
}

}  // namespace bch4ref
