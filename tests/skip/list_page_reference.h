// Bit-at-a-time references of the list pages' check values, written from
// their definitions (not the codec's).
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace listref {

// CRC polynomial 0x04C11DB7 without augmentation: the first 32 bits,
// inverted, fill the register; each further bit shifts in at the bottom,
// the bit shifted out of the top deciding the XOR; the result inverted.
inline uint32_t Crc(const uint8_t* d, std::size_t n) {
  uint32_t reg = 0;
  for (std::size_t i = 0; i < 4; ++i) reg = reg << 8 | d[i];
  reg = ~reg;
  for (std::size_t i = 4; i < n; ++i) {
    for (int b = 7; b >= 0; --b) {
      const bool out = (reg & 0x80000000u) != 0;
      reg = reg << 1 | ((d[i] >> b) & 1u);
      if (out) reg ^= 0x04C11DB7u;
    }
  }
  return ~reg;
}

// Register 1, bits of each byte from bit 0: a differing low bit shifts in
// 0x84088000.
inline uint32_t Check(const uint8_t* d, std::size_t n) {
  uint32_t reg = 1;
  for (std::size_t i = 0; i < n; ++i) {
    for (int b = 0; b < 8; ++b) {
      const uint32_t bit = (d[i] >> b) & 1u;
      reg = (reg & 1u) != bit ? (reg >> 1) ^ 0x84088000u : reg >> 1;
    }
  }
  return reg;
}

// XOR of (k << 16) | (k ^ 0xFFFF) over the set bits k.
inline uint32_t Position(const uint8_t* d, std::size_t n) {
  uint32_t code = 0;
  for (uint32_t k = 0; k < 8 * n; ++k) {
    if ((d[k / 8] >> (k % 8)) & 1u) code ^= (k << 16) | (k ^ 0xFFFFu);
  }
  return code;
}

inline uint32_t Le32(const std::vector<uint8_t>& p, std::size_t at) {
  return static_cast<uint32_t>(p[at] | p[at + 1] << 8 | p[at + 2] << 16 | uint32_t{p[at + 3]} << 24);
}

}  // namespace listref
