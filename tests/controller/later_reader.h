// A reader of the later NFC-table pages (Xilinx, MPC8313, BCH-24/45 layouts), written
// from their layout table, and the 3-byte chunk codes computed from their parity
// definitions.
#pragma once
#include <array>
#include <cstdint>
#include <initializer_list>
#include <set>
#include <string>

namespace laterreader {

// ---- the chunk codes, from their parity definitions --------------------------------

// Parities of a 512-byte chunk: col[k][v] = XOR of bit b over all bytes, for b with bit
// k of b equal to v (k = 0..2: P1/P1', P2/P2', P4/P4'); line[k][v] likewise over byte
// indexes (k = 0..8: P8 .. P2048).
struct Parities {
  unsigned col[3][2] = {};
  unsigned line[9][2] = {};
  unsigned all = 0;
};

inline Parities Parity(const uint8_t* d) {
  Parities p;
  for (unsigned i = 0; i < 512; ++i) {
    unsigned byteParity = 0;
    for (unsigned b = 0; b < 8; ++b) {
      const unsigned bit = (d[i] >> b) & 1u;
      byteParity ^= bit;
      for (unsigned k = 0; k < 3; ++k) p.col[k][(b >> k) & 1u] ^= bit;
    }
    for (unsigned k = 0; k < 9; ++k) p.line[k][(i >> k) & 1u] ^= byteParity;
    p.all ^= byteParity;
  }
  return p;
}

// Bits most significant first.
inline uint8_t Byte(std::initializer_list<unsigned> bits) {
  unsigned v = 0;
  for (unsigned b : bits) v = v << 1 | b;
  return static_cast<uint8_t>(v);
}

// P(x) = parity with the index bit set, P(x)' = clear; x = 1, 2, 4 columns, 8 .. 2048 lines.
inline std::array<uint8_t, 3> Xilinx(const uint8_t* d) {
  const Parities p = Parity(d);
  auto c = [&](int k, int v) { return p.col[k][v]; };
  auto l = [&](int k, int v) { return p.line[k][v]; };
  std::array<uint8_t, 3> out = {
      Byte({l(4, 0), l(3, 0), l(2, 0), l(1, 0), l(0, 0), c(2, 0), c(1, 0), c(0, 0)}),
      Byte({l(0, 1), c(2, 1), c(1, 1), c(0, 1), l(8, 0), l(7, 0), l(6, 0), l(5, 0)}),
      Byte({l(8, 1), l(7, 1), l(6, 1), l(5, 1), l(4, 1), l(3, 1), l(2, 1), l(1, 1)}),
  };
  if (p.all == 0) {
    for (uint8_t& b : out) b = static_cast<uint8_t>(~b);
  }
  return out;
}

// Pairs P(x) P(x)', always inverted.
inline std::array<uint8_t, 3> Mpc8313(const uint8_t* d) {
  const Parities p = Parity(d);
  auto c = [&](int k, int v) { return p.col[k][v]; };
  auto l = [&](int k, int v) { return p.line[k][v]; };
  return {
      static_cast<uint8_t>(~Byte({l(3, 1), l(3, 0), l(2, 1), l(2, 0), l(1, 1), l(1, 0), l(0, 1), l(0, 0)})),
      static_cast<uint8_t>(~Byte({l(7, 1), l(7, 0), l(6, 1), l(6, 0), l(5, 1), l(5, 0), l(4, 1), l(4, 0)})),
      static_cast<uint8_t>(~Byte({c(2, 1), c(2, 0), c(1, 1), c(1, 0), c(0, 1), c(0, 0), l(8, 1), l(8, 0)})),
  };
}

// ---- the table page, from its layout table -----------------------------------------

struct Layout {
  uint32_t pattern;  // pattern, version at +4
  uint32_t code;     // first chunk code; 0: none
  uint32_t chunks;
};
constexpr Layout kXilinx{2056, 2100, 4};
constexpr Layout kBch2445{2059, 0, 0};

struct Table {
  std::string pattern;
  uint8_t version = 0;
  std::set<uint32_t> bad;
  bool codesMatch = true;
  bool restErased = true;  // every byte outside map, pattern, version and codes is 0xFF
};

inline Table Read(const uint8_t* pg, uint32_t pageBytes, uint32_t blocks, const Layout& l) {
  Table t;
  t.pattern.assign(reinterpret_cast<const char*>(pg + l.pattern), 4);
  t.version = pg[l.pattern + 4];
  const uint32_t mapBytes = blocks / 4;
  for (uint32_t b = 0; b < blocks; ++b) {
    if (((pg[b / 4] >> (2 * (b % 4))) & 3u) == 0) t.bad.insert(b);
  }
  for (uint32_t j = 0; j < l.chunks; ++j) {
    const std::array<uint8_t, 3> want = Xilinx(pg + 512 * j);
    for (uint32_t k = 0; k < 3; ++k) t.codesMatch = t.codesMatch && pg[l.code + 3 * j + k] == want[k];
  }
  for (uint32_t i = mapBytes; i < pageBytes; ++i) {
    const bool field =
        (i >= l.pattern && i < l.pattern + 5) || (l.chunks != 0 && i >= l.code && i < l.code + 3 * l.chunks);
    if (!field && pg[i] != 0xFF) t.restErased = false;
  }
  return t;
}

}  // namespace laterreader
