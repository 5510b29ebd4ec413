// Byte-string helpers of the codec tests: vectors written as hexadecimal text, and
// random data from a seeded generator.
#pragma once
#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace testbytes {

using Bytes = std::vector<std::uint8_t>;

// "DE AD be ef" -> DE AD BE EF; spaces are ignored.
inline Bytes Hex(const char* text) {
  Bytes out;
  std::string s;
  for (const char* p = text; *p; ++p)
    if (*p != ' ') s += *p;
  for (std::size_t i = 0; i + 1 < s.size(); i += 2)
    out.push_back(static_cast<std::uint8_t>(std::stoul(s.substr(i, 2), nullptr, 16)));
  return out;
}

inline Bytes Random(std::mt19937& rng, std::size_t n) {
  Bytes s(n);
  for (auto& b : s) b = static_cast<std::uint8_t>(rng());
  return s;
}

}  // namespace testbytes
