// A reader of the RBA table page written from its layout, and a check of the
// BCH-4 spare code by polynomial division, for the scheme tests.
#pragma once
#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tests/codec/gf2_oracle.h"

namespace rbatest {

using Pairs = std::vector<std::pair<uint32_t, uint32_t>>;

constexpr uint32_t kMain = 2048;

inline uint32_t Be32(const std::vector<uint8_t>& p, uint32_t at) {
  return uint32_t(p[at]) << 24 | uint32_t(p[at + 1]) << 16 | uint32_t(p[at + 2]) << 8 | p[at + 3];
}

// The table page as the target's boot software reads it: a big-endian
// header, then pairs up to the first all-zero one, zero to the main's end.
struct Table {
  uint32_t signature = 0, count = 0, next = 0;
  Pairs pairs;
  bool zeroAfter = true;
};

inline Table ReadTable(const std::vector<uint8_t>& page) {
  Table t;
  t.signature = Be32(page, 0);
  t.count = Be32(page, 4);
  t.next = Be32(page, 8);
  uint32_t at = 12;
  for (; at + 8 <= kMain; at += 8) {
    const uint32_t bad = Be32(page, at), repl = Be32(page, at + 4);
    if (bad == 0 && repl == 0) break;
    t.pairs.emplace_back(bad, repl);
  }
  for (; at < kMain; ++at) t.zeroAfter = t.zeroAfter && page[at] == 0;
  return t;
}

// Spare chunk s: bytes 0-8 0xFF, 9-15 the BCH parity of main sector s and
// chunk bytes 0-8, x^56 d(x) mod g(x), g = 0x1B98B3A06375B75.
inline std::string SpareFault(const std::vector<uint8_t>& page) {
  static const std::vector<int> g = gf2::FromMask("1B98B3A06375B75");
  for (uint32_t s = 0; s < 4; ++s) {
    const uint32_t chunk = kMain + 16 * s;
    std::vector<uint8_t> data(page.begin() + 512 * s, page.begin() + 512 * (s + 1));
    data.insert(data.end(), page.begin() + chunk, page.begin() + chunk + 9);
    for (uint32_t k = 0; k < 9; ++k)
      if (page[chunk + k] != 0xFF) return "chunk " + std::to_string(s) + " byte " + std::to_string(k) + " not erased";
    const std::vector<uint8_t> parity = gf2::Pack(gf2::Remainder(gf2::MsbFirst(data), g));
    if (!std::equal(parity.begin(), parity.end(), page.begin() + chunk + 9))
      return "chunk " + std::to_string(s) + " parity";
  }
  return "";
}

}  // namespace rbatest
