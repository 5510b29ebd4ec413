// The YVD pool's table pages as its loader reads them, written from the
// format's text: the next free block, the bit mask, the bad-block list, and
// the spare code of a generated page from its bit-position definition.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace ffstest {

struct YvdTables {
  uint32_t next = 0;             // page 0, main bytes 12-13
  std::vector<uint32_t> masked;  // blocks whose mask bit is 0
  std::vector<uint32_t> listed;  // table entries before the first FFFF
  bool listTailErased = true;    // every byte after them FF
};

// Pages in the target's byte order; m / t: the mask and table bytes; half:
// table bytes per page.
inline YvdTables ReadYvd(const std::vector<std::vector<uint8_t>>& pages, uint32_t m, uint32_t t, uint32_t half) {
  YvdTables y;
  y.next = pages[0][12] | pages[0][13] << 8;
  for (uint32_t b = 0; b < 8 * m; ++b)
    if (!((pages[3][b / 8] >> (b % 8)) & 1)) y.masked.push_back(b);
  std::vector<uint8_t> table;
  for (uint32_t k = 0; k * half < t; ++k)
    for (uint32_t i = 0; i < half && k * half + i < t; ++i) table.push_back(pages[4 + k][i]);
  uint32_t at = 0;
  for (; at + 1 < t && !(table[at] == 0xFF && table[at + 1] == 0xFF); at += 2)
    y.listed.push_back(table[at] | table[at + 1] << 8);
  for (; at < t; ++at) y.listTailErased = y.listTailErased && table[at] == 0xFF;
  return y;
}

// Bit p of a 256-byte chunk is bit p & 7 of byte p / 8; bit k of P1 / P2 the
// parity of the bits whose p has bit k set / clear.
inline void YvdReference(const uint8_t* chunk, uint16_t* p1, uint16_t* p2) {
  *p1 = *p2 = 0;
  for (uint32_t p = 0; p < 2048; ++p) {
    const uint16_t bit = (chunk[p / 8] >> (p & 7)) & 1;
    for (int k = 0; k < 11; ++k) ((p >> k) & 1 ? *p1 : *p2) ^= uint16_t(bit << k);
  }
}

// What is wrong with a generated page's spare code ("" when nothing); page in
// the target's byte order, main bytes `main`.
inline std::string YvdCodeFault(const std::vector<uint8_t>& page, uint32_t main) {
  for (uint32_t j = 0; j < 8; ++j) {
    uint16_t p1, p2;
    YvdReference(page.data() + 256 * j, &p1, &p2);
    const uint32_t at = main + 16 * (j / 2) + 8 + 4 * (j % 2);
    if (page[at] != uint8_t(p1) || page[at + 1] != uint8_t(p1 >> 8) || page[at + 2] != uint8_t(p2) ||
        page[at + 3] != uint8_t(p2 >> 8))
      return "chunk " + std::to_string(j);
  }
  return "";
}

}  // namespace ffstest
