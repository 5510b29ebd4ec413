// A reader of the RBA table page written from its layout, and a check of the
// BCH-4 spare code by polynomial division, for the scheme tests.
#pragma once
#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tests/codec/gf2_oracle.h"
#include "tests/support/gf2m.h"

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

namespace rbatest {

inline uint32_t Le32(const std::vector<uint8_t>& p, uint32_t at) {
  return uint32_t(p[at + 3]) << 24 | uint32_t(p[at + 2]) << 16 | uint32_t(p[at + 1]) << 8 | p[at];
}

// The block-0 form: 528-byte sectors over the whole page, stream byte k at
// data byte k mod 512 of sector k / 512, every word little-endian.
inline Table ReadSectorTable(const std::vector<uint8_t>& page, uint32_t sectors = 4) {
  std::vector<uint8_t> stream;
  for (uint32_t s = 0; s < sectors; ++s)
    stream.insert(stream.end(), page.begin() + 528 * s, page.begin() + 528 * s + 512);
  Table t;
  t.signature = Le32(stream, 0);
  t.count = Le32(stream, 4);
  t.next = Le32(stream, 8);
  uint32_t at = 12;
  for (; at + 8 <= stream.size(); at += 8) {
    const uint32_t bad = Le32(stream, at), repl = Le32(stream, at + 4);
    if (bad == 0 && repl == 0) break;
    t.pairs.emplace_back(bad, repl);
  }
  for (; at < stream.size(); ++at) t.zeroAfter = t.zeroAfter && stream[at] == 0;
  return t;
}

// Reed-Solomon over GF(2^10), x^10 + x^3 + 1, roots alpha^1 .. alpha^8,
// written from the format's text: the 518 message symbols are the sector's
// bytes 0 .. 517 in the order of index XOR 1, the parity p0 (x^7) .. p7
// (x^0) packed 10 bits each, bit 9 first, into five 16-bit words stored low
// byte first at 518 .. 527.
inline std::vector<uint8_t> RsSectorParity(const std::vector<uint8_t>& sector) {
  static const std::vector<uint32_t> g = [] {
    const gf2m::Field f{10, 0x409};
    std::vector<uint32_t> roots;
    for (uint32_t k = 1; k <= 8; ++k) roots.push_back(f.Pow(k));
    const std::vector<uint32_t> poly = f.FromRoots(roots);  // poly[i]: coefficient of x^i
    // Products of every field element with each generator coefficient.
    std::vector<uint32_t> table(1024 * 9);
    for (uint32_t v = 0; v < 1024; ++v)
      for (int i = 0; i < 9; ++i) table[v * 9 + i] = f.Mul(v, poly[static_cast<size_t>(i)]);
    return table;
  }();
  std::vector<uint32_t> reg(8, 0);  // reg[i]: coefficient of x^(7 - i)
  for (uint32_t k = 0; k < 518; ++k) {
    const uint32_t fb = sector[k ^ 1] ^ reg[0];
    for (int i = 0; i < 7; ++i)
      reg[static_cast<size_t>(i)] = reg[static_cast<size_t>(i) + 1] ^ g[fb * 9 + static_cast<uint32_t>(7 - i)];
    reg[7] = g[fb * 9 + 0];
  }
  std::vector<int> bits;
  for (uint32_t p : reg)
    for (int b = 9; b >= 0; --b) bits.push_back((p >> b) & 1);
  std::vector<uint8_t> out;
  for (int w = 0; w < 5; ++w) {
    uint32_t v = 0;
    for (int b = 0; b < 16; ++b) v = v << 1 | static_cast<uint32_t>(bits[static_cast<size_t>(16 * w + b)]);
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
  }
  return out;
}

// Every sector: spare bytes 0 .. 5 erased and the parity at 6 .. 15.
inline std::string RsSectorFault(const std::vector<uint8_t>& page, uint32_t sectors = 4) {
  for (uint32_t s = 0; s < sectors; ++s) {
    const std::vector<uint8_t> sector(page.begin() + 528 * s, page.begin() + 528 * (s + 1));
    for (uint32_t k = 512; k < 518; ++k)
      if (sector[k] != 0xFF) return "sector " + std::to_string(s) + " byte " + std::to_string(k) + " not erased";
    const std::vector<uint8_t> parity = RsSectorParity(sector);
    if (!std::equal(parity.begin(), parity.end(), sector.begin() + 518))
      return "sector " + std::to_string(s) + " parity";
  }
  return "";
}

// The 52-bit member: per sector the 512 main bytes, nine 0xFF, four zero
// bits, divided by g = 0x14523043AB86AB; the 52 bits right-aligned in spare
// chunk bytes 9 .. 15; the rest of the spare erased.
inline std::string Spare52Fault(const std::vector<uint8_t>& page, uint32_t main = kMain) {
  static const std::vector<int> g = gf2::FromMask("14523043AB86AB");
  for (uint32_t s = 0; s < main / 512; ++s) {
    const uint32_t chunk = main + 16 * s;
    std::vector<uint8_t> data(page.begin() + 512 * s, page.begin() + 512 * (s + 1));
    data.insert(data.end(), 9, 0xFF);
    gf2::Bits bits = gf2::MsbFirst(data);
    bits.insert(bits.end(), 4, 0);
    for (uint32_t k = 0; k < 9; ++k)
      if (page[chunk + k] != 0xFF) return "chunk " + std::to_string(s) + " byte " + std::to_string(k) + " not erased";
    const std::vector<uint8_t> parity = gf2::Pack(gf2::Remainder(bits, g), 4);
    if (!std::equal(parity.begin(), parity.end(), page.begin() + chunk + 9))
      return "chunk " + std::to_string(s) + " parity";
  }
  return "";
}

// BadBlockInfoPage: 81 7E, u16 LE count, u16 LE pairs up to the first
// all-FF entry, 0xFF to the main's end.
struct InfoTable {
  bool signature = false;
  uint32_t count = 0;
  Pairs entries;
  bool erasedAfter = true;
};

inline InfoTable ReadInfoTable(const std::vector<uint8_t>& page) {
  InfoTable t;
  t.signature = page[0] == 0x81 && page[1] == 0x7E;
  t.count = page[2] | uint32_t(page[3]) << 8;
  uint32_t at = 4;
  for (; at + 4 <= kMain; at += 4) {
    const uint32_t bad = page[at] | uint32_t(page[at + 1]) << 8, repl = page[at + 2] | uint32_t(page[at + 3]) << 8;
    if (bad == 0xFFFF && repl == 0xFFFF) break;
    t.entries.emplace_back(bad, repl);
  }
  for (; at < kMain; ++at) t.erasedAfter = t.erasedAfter && page[at] == 0xFF;
  return t;
}

// The complemented 3-byte Hamming code of 512 bytes from its parities:
// LP(2k) / LP(2k+1) over the bytes whose offset has bit k clear / set, CP0 ..
// CP5 over bits {0,2,4,6} {1,3,5,7} {0,1,4,5} {2,3,6,7} {0-3} {4-7};
// byte 0 = LP07 .. LP00, byte 1 = LP15 .. LP08, byte 2 = CP5 .. CP0 LP17 LP16.
inline std::vector<uint8_t> Hamming3(const uint8_t* d) {
  int lp[18] = {}, cp[6] = {};
  static const uint8_t colMask[6] = {0x55, 0xAA, 0x33, 0xCC, 0x0F, 0xF0};
  for (int i = 0; i < 512; ++i) {
    int par = 0;
    for (int b = 0; b < 8; ++b) par ^= (d[i] >> b) & 1;
    for (int k = 0; k < 9; ++k) lp[2 * k + ((i >> k) & 1)] ^= par;
    for (int c = 0; c < 6; ++c) {
      int p = 0;
      for (int b = 0; b < 8; ++b) p ^= ((d[i] & colMask[c]) >> b) & 1;
      cp[c] ^= p;
    }
  }
  uint8_t b0 = 0, b1 = 0, b2 = 0;
  for (int k = 0; k < 8; ++k) b0 |= static_cast<uint8_t>(lp[k] << k), b1 |= static_cast<uint8_t>(lp[8 + k] << k);
  b2 = static_cast<uint8_t>(lp[16] | lp[17] << 1);
  for (int c = 0; c < 6; ++c) b2 |= static_cast<uint8_t>(cp[c] << (2 + c));
  return {static_cast<uint8_t>(~b0), static_cast<uint8_t>(~b1), static_cast<uint8_t>(~b2)};
}

}  // namespace rbatest
