// The BCH-12 sector code of the serial-number refresh scheme as its format
// spells it out, bit by bit: the message array (element i = the coefficient
// of x^i), the register R[0..167] and the parity in the sector's bytes.
#pragma once
#include <algorithm>
#include <cstdint>
#include <vector>

#include "tests/codec/gf2_oracle.h"

namespace plqbch {

inline const char kG14_12[] = "120bba549566ba23004bf345d7adc79eae3330c560d";

// The 32 spare bytes of a sector with these 1,024 data bytes and spare bytes
// as the format's own encoder leaves them.
inline std::vector<std::uint8_t> SerialEncode(const std::vector<std::uint8_t>& data, std::vector<std::uint8_t> spare) {
  std::vector<std::uint8_t> message(data);
  message.insert(message.end(), spare.begin(), spare.begin() + 9);
  std::reverse(message.begin(), message.end());
  std::vector<int> m;  // m[i]: coefficient of x^i
  for (std::uint8_t b : message)
    for (int k = 7; k >= 0; --k) m.push_back((b >> k) & 1);
  const std::vector<int> g = gf2::FromMask(kG14_12);
  std::vector<int> r(168, 0);
  for (int i = 8263; i >= 0; --i) {
    const int f = m[static_cast<size_t>(i)] ^ r[167];
    for (int j = 167; j >= 1; --j)
      r[static_cast<size_t>(j)] = r[static_cast<size_t>(j - 1)] ^ (f ? g[static_cast<size_t>(j)] : 0);
    r[0] = f ? g[0] : 0;
  }
  // The sector's bytes in order, each bit 0 first: spare byte 9 bit 0 is x^167.
  for (int b = 0; b < 21; ++b) {
    std::uint8_t v = 0;
    for (int k = 0; k < 8; ++k)
      if (r[static_cast<size_t>(167 - (8 * b + k))]) v = static_cast<std::uint8_t>(v | 1u << k);
    spare[static_cast<size_t>(9 + b)] = v;
  }
  spare[30] = spare[31] = 0xFF;
  return spare;
}

}  // namespace plqbch
