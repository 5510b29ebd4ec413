// Shared pieces of the tests of the partition schemes with bad-block tables
// written per socket (308, 313, 237, 117, 249, 156): partition settings, the
// top-good-block reference and small byte helpers.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/SchemeDriver.h"
#include "tests/support/host_error.h"

namespace bbt3 {

using testsupport::Geometry;
using testsupport::SchemeDriver;
using Bytes = std::vector<uint8_t>;

// The part of the tests: 2,048 + 64-byte pages, few pages per block.
inline Geometry PartOf(uint32_t blocks, uint32_t pages, uint32_t badMax) {
  Geometry g = Geometry::Of(blocks, pages, 2048, 64);
  g.badMax = badMax;
  return g;
}

// The set-up is refused with `code`: with `text`, or with the partition
// core's table refusal when text is null.
inline void ExpectRefused(SchemeDriver& d, uint32_t id, uint32_t code, const char* text) {
  const sim::HostError e = testsupport::HostErrorOf([&] { d.Start(id); });
  EXPECT_EQ(e.code, code);
  if (text != nullptr) {
    EXPECT_EQ(e.text, text);
  } else {
    EXPECT_EQ(e.text.rfind("Partition table not supported: ", 0), 0u) << e.text;
  }
}

struct Part {
  uint32_t start, end, length;
  uint32_t attribute = 0xFFFFFFFF;
};

// Sixteen "<prefix> Partition N ..." quadruples (unused ones 0xFFFFFFFF);
// `attribute` adds the fourth key.
inline void Partitions(SchemeDriver& d, const std::vector<Part>& parts, const std::string& prefix = "QMP",
                       bool attribute = false) {
  for (uint32_t n = 0; n < 16; ++n) {
    const Part p = n < parts.size() ? parts[n] : Part{0xFFFFFFFF, 0xFFFFFFFF, 0};
    const std::string k = prefix + " Partition " + std::to_string(n + 1);
    d.host.SettingSet(k + " Start", p.start);
    d.host.SettingSet(k + " End", p.end);
    d.host.SettingSet(k + " Length", p.length);
    if (attribute) d.host.SettingSet(k + " Attribute", p.attribute);
  }
}

inline bool Has(const std::vector<uint32_t>& v, uint32_t x) { return std::find(v.begin(), v.end(), x) != v.end(); }

// The k-th good block from the top of `blocks` (k = 0: the highest).
inline uint32_t Top(const std::vector<uint32_t>& bad, uint32_t k, uint32_t blocks) {
  uint32_t b = blocks;
  for (uint32_t left = k + 1; left > 0 && b > 0;)
    if (!Has(bad, --b)) --left;
  return b;
}

inline bool AllAre(const Bytes& b, size_t from, size_t to, uint8_t v) {
  return std::all_of(b.begin() + static_cast<long>(from), b.begin() + static_cast<long>(to),
                     [v](uint8_t x) { return x == v; });
}

inline Bytes Hex(const char* text) {
  Bytes out;
  for (const char* p = text; *p != '\0';) {
    while (*p == ' ') ++p;
    if (*p == '\0') break;
    out.push_back(static_cast<uint8_t>(std::stoul(std::string(p, 2), nullptr, 16)));
    p += 2;
  }
  return out;
}

inline bool Logged(const SchemeDriver& d, const std::string& line) {
  const auto events = d.host.EventLog();
  return std::find(events.begin(), events.end(), line) != events.end();
}

}  // namespace bbt3

namespace bbt3 {

// The 512-byte line/column parity code, uninverted: byte 0 = LP7 .. LP0,
// byte 1 = LP15 .. LP8, byte 2 = CP5 .. CP0 LP17 LP16 (bit 7 first); LP(2m)
// the parity of the bytes whose index has bit m clear, LP(2m + 1) of those
// with it set; CP0/2/4 over bits {0,2,4,6}, {0,1,4,5}, {0,1,2,3} of the XOR
// of all bytes, CP1/3/5 over the other halves.
inline Bytes LineColumnCode(const uint8_t* d) {
  uint32_t lp = 0;
  uint8_t x = 0;
  for (uint32_t i = 0; i < 512; ++i) {
    x ^= d[i];
    uint32_t par = 0;
    for (int k = 0; k < 8; ++k) par ^= (d[i] >> k) & 1u;
    for (uint32_t m = 0; m < 9; ++m) lp ^= par << (2 * m + ((i >> m) & 1u));
  }
  auto cols = [&](uint8_t mask) {
    uint32_t p = 0;
    for (int k = 0; k < 8; ++k)
      if ((mask >> k) & 1) p ^= (x >> k) & 1u;
    return p;
  };
  const uint32_t cp =
      cols(0x55) | cols(0xAA) << 1 | cols(0x33) << 2 | cols(0xCC) << 3 | cols(0x0F) << 4 | cols(0xF0) << 5;
  return {static_cast<uint8_t>(lp), static_cast<uint8_t>(lp >> 8), static_cast<uint8_t>(cp << 2 | ((lp >> 16) & 3u))};
}

}  // namespace bbt3

namespace bbt3 {

// Remainder of msg(x) * x^deg by g(x), bit-serial: message bits most
// significant first; g's coefficients from `gHex` (x^deg included), the
// remainder returned most significant bit first in ceil(deg / 8) bytes,
// padded with zero bits at the end.
inline Bytes BchRemainder(const uint8_t* msg, size_t bytes, const char* gHex, int deg) {
  std::vector<int> g;  // g[i] = coefficient of x^i
  const std::string h(gHex);
  for (size_t k = h.size(); k-- > 0;) {
    const int v = std::stoi(std::string(1, h[k]), nullptr, 16);
    for (int b = 0; b < 4; ++b) g.push_back((v >> b) & 1);
  }
  g.resize(static_cast<size_t>(deg) + 1);
  std::vector<int> r(static_cast<size_t>(deg), 0);  // r[i] = coefficient of x^i
  for (size_t i = 0; i < bytes * 8; ++i) {
    const int in = (msg[i / 8] >> (7 - i % 8)) & 1;
    const int top = r[static_cast<size_t>(deg) - 1] ^ in;
    for (int k = deg - 1; k > 0; --k)
      r[static_cast<size_t>(k)] = r[static_cast<size_t>(k) - 1] ^ (top & g[static_cast<size_t>(k)]);
    r[0] = top & g[0];
  }
  Bytes out(static_cast<size_t>((deg + 7) / 8), 0);
  for (int j = 0; j < deg; ++j)
    if (r[static_cast<size_t>(deg - 1 - j)]) out[static_cast<size_t>(j / 8)] |= static_cast<uint8_t>(0x80 >> (j % 8));
  return out;
}

// CRC of `n` bytes, most significant bit first, no reflection, no final XOR.
inline uint16_t Crc16Msb(const uint8_t* d, size_t n, uint16_t poly, uint16_t init) {
  uint16_t c = init;
  for (size_t i = 0; i < n; ++i)
    for (int b = 7; b >= 0; --b) {
      const int top = ((c >> 15) ^ (d[i] >> b)) & 1;
      c = static_cast<uint16_t>(c << 1);
      if (top) c ^= poly;
    }
  return c;
}

}  // namespace bbt3
