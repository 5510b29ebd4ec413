// A reader of the NFC-sector table pages, written from their page layout: the i.MX NFC
// Reed-Solomon code checked at its roots, the 2-bit map, pattern and version.
#pragma once
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "tests/support/gf2m.h"

namespace nfcreader {

inline constexpr gf2m::Field kGf9{9, 0x211};  // x^9 + x^4 + 1

// A stored sector is a code word: its 462 complemented 9-bit message symbols (bit 0
// first from byte 0) followed by R7 .. R0 (complemented bytes 519 .. 527, bit 0 first)
// vanish at alpha^1 .. alpha^8.
inline bool SectorIsCodeWord(const uint8_t* sector) {
  auto bit = [&](unsigned byteBase, unsigned i) { return ((~sector[byteBase + i / 8]) >> (i % 8)) & 1u; };
  std::vector<unsigned> sym;
  for (unsigned s = 0; s < 462; ++s) {
    unsigned v = 0;
    for (unsigned b = 0; b < 9 && 9 * s + b < 519 * 8; ++b) v |= bit(0, 9 * s + b) << b;
    sym.push_back(v);
  }
  for (unsigned r = 0; r < 8; ++r) {
    unsigned v = 0;
    for (unsigned b = 0; b < 9; ++b) v |= bit(519, 9 * r + b) << b;
    sym.push_back(v);
  }
  for (uint32_t root = 1; root <= 8; ++root)
    if (kGf9.Eval(sym, kGf9.Pow(root)) != 0) return false;
  return true;
}

struct Table {
  std::string pattern;
  uint8_t version = 0;
  bool fill = true;   // 517, 518 are FF
  bool coded = true;  // every sector a code word
  std::set<uint32_t> bad;
};

inline Table Read(const uint8_t* page, uint32_t blocks) {
  Table t;
  t.pattern.assign(reinterpret_cast<const char*>(page + 512), 4);
  t.version = page[516];
  t.fill = page[517] == 0xFF && page[518] == 0xFF;
  for (unsigned k = 0; k < 4; ++k) t.coded = t.coded && SectorIsCodeWord(page + 528 * k);
  for (uint32_t b = 0; b < blocks; ++b) {
    const uint8_t v = page[b / 4 + 16 * (b / 2048)];
    if (((v >> (2 * (b % 4))) & 3u) == 0) t.bad.insert(b);
  }
  return t;
}

}  // namespace nfcreader
