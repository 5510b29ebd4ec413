// What the skip-family tests read back with: little-endian words of a page
// and where a socket with these bad blocks puts a logical block, counted
// from block 0 or, for the top-block records, from the device's end down.
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace skipread {

inline uint32_t Le32(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}
inline void PutLe32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

inline bool Listed(const std::vector<uint32_t>& bad, uint32_t b) {
  return std::find(bad.begin(), bad.end(), b) != bad.end();
}
// The log-th good block from block 0.
inline uint32_t FromBottom(const std::vector<uint32_t>& bad, uint32_t log) {
  uint32_t b = 0;
  for (uint32_t n = 0;; ++b)
    if (!Listed(bad, b) && n++ == log) return b;
}
// The d-th good block counted down from block n - 1 (d = 1: the highest).
inline uint32_t FromTop(const std::vector<uint32_t>& bad, uint32_t n, uint32_t d) {
  uint32_t b = n;
  while (d > 0)
    if (!Listed(bad, --b)) --d;
  return b;
}

}  // namespace skipread
