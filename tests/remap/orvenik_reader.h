// The block-0 table of scheme 222 as its reader sees it, written from the
// format's text: the check area of a 512-byte sector (00, three times the low
// byte of CRC-16/MCRF4XX over the sector with each 4-byte group reversed,
// three times the 24-bit Hamming word of that sequence, low byte first) and
// the word encodings of the fields.
#pragma once
#include <cstdint>
#include <vector>

namespace orvtest {

inline std::vector<uint8_t> Reordered(const uint8_t* s) {
  std::vector<uint8_t> q(512);
  for (int k = 0; k < 512; ++k) q[static_cast<size_t>(k)] = s[(k & ~3) + 3 - (k & 3)];
  return q;
}

inline std::vector<uint8_t> CheckArea(const uint8_t* sector) {
  const std::vector<uint8_t> q = Reordered(sector);
  uint16_t reg = 0xFFFF;
  for (uint8_t byte : q)
    for (int k = 0; k < 8; ++k) {
      const unsigned in = (byte >> k) & 1u, out = reg & 1u;
      reg = static_cast<uint16_t>(reg >> 1);
      if (in ^ out) reg ^= 0x8408;
    }
  uint32_t word = 0;
  for (int a = 0; a < 4096; ++a)
    if ((q[static_cast<size_t>(a / 8)] >> (a % 8)) & 1)
      for (int n = 0; n < 12; ++n) word ^= ((a >> n) & 1) ? 1u << n : 1u << (16 + n);
  std::vector<uint8_t> area{0x00};
  for (int k = 0; k < 3; ++k) area.push_back(static_cast<uint8_t>(reg));
  for (int k = 0; k < 3; ++k)
    for (int b = 0; b < 4; ++b) area.push_back(static_cast<uint8_t>(word >> (8 * b)));
  return area;
}

// Value of a field at p: mode 2 little-endian, 1 two LE halves high first, else big-endian.
inline uint32_t Field(const uint8_t* p, uint32_t mode) {
  if (mode == 2) return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24;
  if (mode == 1) return uint32_t(p[0] | p[1] << 8) << 16 | (p[2] | p[3] << 8);
  return uint32_t(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3];
}

}  // namespace orvtest
