// The "dBBM5.00" header and the BcmSpareTag as the target reads them, written
// from the formats' tables: a bit-serial CRC-32, the header fields and
// entries, NANDCalcSwEcc from its bit table, and the tag checks.
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "tests/ffs/ffs_reader.h"

namespace ffstest {

inline uint32_t Le32(const Bytes& p, uint32_t at) {
  return p[at] | p[at + 1] << 8 | p[at + 2] << 16 | uint32_t(p[at + 3]) << 24;
}

inline uint32_t BitSerialCrc32(const Bytes& d) {
  uint32_t reg = 0xFFFFFFFF;
  for (uint8_t b : d)
    for (int k = 0; k < 8; ++k) {
      const uint32_t in = (b >> k) & 1u, out = reg & 1u;
      reg >>= 1;
      if (in ^ out) reg ^= 0xEDB88320u;
    }
  return ~reg;
}

struct Header {
  bool magic = false;
  uint32_t serial = 0, c12 = 0, pages = 0, exponent = 0, reserved = 0, first = 0, reserved2 = 0, one = 0, recorded = 0;
  bool crcOk = false;
  std::vector<uint32_t> entries;  // entry k at [k - 1]
};

// page: as the target reads it (a 16-bit part's pairs exchanged back).
inline Header ReadHeader(const Bytes& page) {
  Header h;
  h.magic = std::memcmp(page.data(), "dBBM5.00", 8) == 0;
  h.serial = Le32(page, 8);
  h.c12 = Le32(page, 12);
  h.pages = page[16] | page[17] << 8;
  h.exponent = page[18];
  h.reserved = page[20] | page[21] << 8;
  h.first = Le32(page, 24);
  h.reserved2 = Le32(page, 28);
  h.one = Le32(page, 32);
  h.recorded = Le32(page, 36);
  const uint32_t bytes = 4 * h.reserved + 48;
  if (bytes > page.size()) return h;
  Bytes body(page.begin(), page.begin() + bytes);
  std::memset(&body[44], 0, 4);
  h.crcOk = BitSerialCrc32(body) == Le32(page, 44);
  for (uint32_t k = 1; k <= h.reserved; ++k) h.entries.push_back(Le32(page, 48 + 4 * (k - 1)));
  return h;
}

// Entries that are not free: (k, value).
inline std::vector<std::pair<uint32_t, uint32_t>> UsedEntries(const Header& h) {
  std::vector<std::pair<uint32_t, uint32_t>> used;
  for (uint32_t k = 1; k <= h.entries.size(); ++k)
    if (h.entries[k - 1] != 0xFFFFFFFF) used.emplace_back(k, h.entries[k - 1]);
  return used;
}

inline Bytes Slice(const Bytes& p, uint32_t from, uint32_t n) { return Bytes(p.begin() + from, p.begin() + from + n); }

inline Bytes Swapped(Bytes p) {
  for (size_t k = 0; k + 1 < p.size(); k += 2) std::swap(p[k], p[k + 1]);
  return p;
}

// NANDCalcSwEcc from its table: bits 0-2 CP1 CP3 CP5, 3-11 the parity of the
// bytes whose index (mod 512) has bit k set, 12-14 CP0 CP2 CP4, 15-23 bit k clear.
inline uint32_t SwEccReference(const uint8_t* d, uint32_t n) {
  auto col = [&](uint8_t mask) {
    uint32_t p = 0;
    for (uint32_t i = 0; i < n; ++i) p ^= Ones(d[i] & mask) & 1;
    return p;
  };
  uint32_t v = col(0xAA) | col(0xCC) << 1 | col(0xF0) << 2 | col(0x55) << 12 | col(0x33) << 13 | col(0x0F) << 14;
  for (uint32_t k = 0; k < 9; ++k) {
    uint32_t set = 0, clear = 0;
    for (uint32_t i = 0; i < n; ++i) (((i % 512) >> k) & 1 ? set : clear) ^= Ones(d[i]) & 1;
    v |= set << (3 + k) | clear << (15 + k);
  }
  return v;
}

// What is wrong with a header page's tag ("" when nothing): page in the
// target's byte order, codes from spare byte s, the tag code computed over the
// tag block or the fixed C2 C2.
inline std::string TagFault(const Bytes& page, uint32_t main, uint32_t s, bool computed) {
  const uint8_t* spare = page.data() + main;
  const bool small = main == 512;
  const Bytes tag = small
                        ? (computed ? Bytes{0x42, 0x64, 0xD9, 0x12, 0x0F} : Bytes{0x42, 0x64, 0xD9, 0x12, 0x0F, 0xFF})
                        : (computed ? Bytes{0x0F, 0x42, 0x64, 0xD9, 0x12} : Bytes{0xFF, 0x0F, 0x42, 0x64, 0xD9, 0x12});
  const uint32_t tagAt = small || !computed ? 0 : 1;
  if (!std::equal(tag.begin(), tag.end(), spare + tagAt)) return "tag bytes";
  const uint32_t chunks = main / 512;
  for (uint32_t c = 0; c < chunks; ++c) {
    const uint32_t v = SwEccReference(page.data() + 512 * c, 512);
    for (uint32_t k = 0; k < 3; ++k)
      if (spare[s + 3 * c + k] != uint8_t(~(v >> (8 * k)))) return "chunk code " + std::to_string(c);
  }
  if (!computed) {
    const uint32_t at = small ? 11 : 44;
    return spare[at] == 0xC2 && spare[at + 1] == 0xC2 ? "" : "fixed tag code";
  }
  Bytes block(512, 0xFF);
  std::copy(spare, spare + (small ? 8 : 32), block.begin());
  const uint32_t v = SwEccReference(block.data(), 512);
  const uint32_t u = s + 3 * chunks;
  if (spare[u] != uint8_t(~v) || spare[u + 1] != uint8_t(~(v >> 12))) return "tag code";
  return "";
}

}  // namespace ffstest
