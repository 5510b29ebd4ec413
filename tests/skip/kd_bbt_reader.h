// Reader of the headered two-copy bad-block table pages, written from the
// format's description for the tests (not the writer).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace kdbbt {

using Bytes = std::vector<uint8_t>;

// The headered table read from its description: header fields, the bad
// blocks of the two-bit map, and each 256-byte run's code in spare 2l, 2l + 1.
struct KdTable {
  std::string name;
  uint32_t copy = 0, size = 0, count = 0;
  std::vector<uint32_t> bad;
  std::vector<uint16_t> headerCodes, mapCodes;
};
inline uint32_t Le32(const Bytes& p, uint32_t at) {
  return p[at] | uint32_t{p[at + 1]} << 8 | uint32_t{p[at + 2]} << 16 | uint32_t{p[at + 3]} << 24;
}
inline std::vector<uint16_t> Codes(const Bytes& p) {
  std::vector<uint16_t> c;
  for (uint32_t l = 0; l < 8; ++l) c.push_back(static_cast<uint16_t>(p[2048 + 2 * l] | p[2049 + 2 * l] << 8));
  return c;
}
inline KdTable ReadKd(const Bytes& header, const Bytes& map) {
  KdTable t;
  t.name.assign(header.begin(), header.begin() + 4);
  t.copy = Le32(header, 8);
  t.size = Le32(header, 12);
  t.count = Le32(header, 16);
  for (uint32_t b = 0; b < 4096; ++b) {
    if (((map[b / 4] >> (2 * (b % 4))) & 3u) == 0) t.bad.push_back(b);
  }
  t.headerCodes = Codes(header);
  t.mapCodes = Codes(map);
  return t;
}

}  // namespace kdbbt
