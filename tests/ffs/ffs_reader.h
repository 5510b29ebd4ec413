// The FlashFX BMP page as the target reads it, written from the format's
// table, and the DclEccGenerate code from its definition, for the tests.
#pragma once
#include <cstdint>
#include <vector>

namespace ffstest {

using Bytes = std::vector<uint8_t>;

inline int Ones(uint32_t v) {
  int n = 0;
  for (; v; v &= v - 1) ++n;
  return n;
}

struct Bmp {
  bool signature = false;
  uint32_t users = 0, users2 = 0;
  uint32_t blockSize = 0, blockSize2 = 0, marker = 0, pageSize = 0, reserved = 0, reserved2 = 0;
  bool oddParity = false;  // every parity-protected field holds an odd number of ones
  bool fillers = false;    // 24-25 and 30-31 FF FF
  bool spareErased = false;
  std::vector<uint32_t> map;
};

// main: main-area bytes; wide: exchange the bytes of every 16-bit word first.
inline Bmp ReadBmp(Bytes page, uint32_t main, bool wide) {
  if (wide)
    for (size_t k = 0; k + 1 < page.size(); k += 2) std::swap(page[k], page[k + 1]);
  auto u16 = [&](uint32_t at) { return uint32_t(page[at] | page[at + 1] << 8); };
  auto u32 = [&](uint32_t at) { return u16(at) | u16(at + 2) << 16; };
  Bmp b;
  const uint8_t sig[8] = {0xDB, 0xC0, 0x95, 0x77, 0x7A, 0x5C, 0xF7, 0x2C};
  b.signature = std::equal(sig, sig + 8, page.begin());
  b.users = u32(8);
  b.blockSize = u16(12);
  b.marker = u16(14);
  b.users2 = u32(16);
  b.blockSize2 = u16(20);
  b.pageSize = u16(22);
  b.reserved = u16(26);
  b.reserved2 = u16(28);
  b.oddParity = Ones(b.users) % 2 == 1 && Ones(b.blockSize) % 2 == 1 && Ones(b.reserved) % 2 == 1;
  b.fillers = u16(24) == 0xFFFF && u16(30) == 0xFFFF;
  for (uint32_t at = 32; at + 4 <= main; at += 4) b.map.push_back(u32(at));
  b.spareErased = true;
  for (size_t k = main; k < page.size(); ++k) b.spareErased = b.spareErased && page[k] == 0xFF;
  return b;
}

// DclEccGenerate from its definition: every parity complemented; bits 0-5
// the column parities CP0..CP5, bit 6 + 2k / 7 + 2k the parities of the bytes
// whose index has bit k clear / set.
inline uint32_t DclReference(const uint8_t* d, uint32_t n) {
  const uint8_t cols[6] = {0x55, 0xAA, 0x33, 0xCC, 0x0F, 0xF0};
  uint32_t v = 0;
  for (int j = 0; j < 6; ++j) {
    int p = 0;
    for (uint32_t i = 0; i < n; ++i) p ^= Ones(d[i] & cols[j]) & 1;
    v |= uint32_t(p) << j;
  }
  for (int k = 0; k < 13; ++k) {
    int clear = 0, set = 0;
    for (uint32_t i = 0; i < n; ++i) ((i >> k) & 1 ? set : clear) ^= Ones(d[i]) & 1;
    v |= uint32_t(clear) << (6 + 2 * k) | uint32_t(set) << (7 + 2 * k);
  }
  return ~v;
}

}  // namespace ffstest
