// The MediaTek loader pages and spare codes as the target reads them, written
// from the formats' tables for the tests: the codes bit by bit, the pages by
// their field offsets.
#pragma once
#include <array>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace mtktest {

using Bytes = std::vector<uint8_t>;
constexpr uint32_t kNo = 0xFFFFFFFFu;

inline uint32_t Le16(const uint8_t* p) { return uint32_t(p[0] | p[1] << 8); }
inline uint32_t Le32(const uint8_t* p) { return Le16(p) | Le16(p + 2) << 16; }
inline void PutLe32(uint8_t* p, uint32_t v) {
  for (int k = 0; k < 4; ++k) p[k] = uint8_t(v >> (8 * k));
}

// Parity of the bits of bytes [0, n) whose byte index has bit k `set`, and
// of bit positions `bits` of the XOR of all bytes.
inline int LineParity(const uint8_t* d, uint32_t n, int k, bool set) {
  int p = 0;
  for (uint32_t i = 0; i < n; ++i)
    if (((i >> k) & 1u) == (set ? 1u : 0u))
      for (int b = 0; b < 8; ++b) p ^= (d[i] >> b) & 1;
  return p;
}
inline int ColParity(const uint8_t* d, uint32_t n, std::initializer_list<int> bits) {
  int p = 0;
  for (uint32_t i = 0; i < n; ++i)
    for (int b : bits) p ^= (d[i] >> b) & 1;
  return p;
}

// GetECCVal: 512 bytes, not complemented.
inline std::array<uint8_t, 4> RefEccVal(const uint8_t* d) {
  std::array<uint8_t, 4> o{};
  auto P = [&](int k, bool set) { return LineParity(d, 512, k, set); };
  o[0] = uint8_t(ColParity(d, 512, {0, 2, 4, 6}) | ColParity(d, 512, {0, 1, 4, 5}) << 1 |
                 ColParity(d, 512, {0, 1, 2, 3}) << 2);
  o[2] = uint8_t(ColParity(d, 512, {1, 3, 5, 7}) | ColParity(d, 512, {2, 3, 6, 7}) << 1 |
                 ColParity(d, 512, {4, 5, 6, 7}) << 2);
  for (int k = 0; k < 5; ++k) {
    o[0] |= uint8_t(P(k, false) << (3 + k));
    o[2] |= uint8_t(P(k, true) << (3 + k));
  }
  for (int k = 5; k < 9; ++k) {
    o[1] |= uint8_t(P(k, false) << (k - 5));
    o[3] |= uint8_t(P(k, true) << (k - 5));
  }
  return o;
}

// make_ecc_256_ECC2: 256 bytes, every parity complemented.
inline std::array<uint8_t, 3> RefEcc256(const uint8_t* d) {
  auto Q = [&](int k, bool set) { return 1 ^ LineParity(d, 256, k, set); };
  auto C = [&](std::initializer_list<int> b) { return 1 ^ ColParity(d, 256, b); };
  std::array<uint8_t, 3> o{};
  for (int k = 1; k <= 7; ++k) o[0] |= uint8_t(Q(k, false) << (k - 1));
  o[1] = uint8_t(Q(5, true) | Q(6, true) << 1 | Q(7, true) << 2 | C({0, 2, 4, 6}) << 4 | C({0, 1, 4, 5}) << 5 |
                 C({0, 1, 2, 3}) << 6 | Q(0, false) << 7);
  o[2] = uint8_t(C({1, 3, 5, 7}) | C({2, 3, 6, 7}) << 1 | C({4, 5, 6, 7}) << 2);
  for (int k = 0; k <= 4; ++k) o[2] |= uint8_t(Q(k, true) << (3 + k));
  return o;
}

// make_ecc_8_ECC2: 8 bytes, every parity complemented.
inline std::array<uint8_t, 2> RefEcc8(const uint8_t* d) {
  auto Q = [&](int k, bool set) { return 1 ^ LineParity(d, 8, k, set); };
  auto C = [&](std::initializer_list<int> b) { return 1 ^ ColParity(d, 8, b); };
  std::array<uint8_t, 2> o{};
  o[0] = uint8_t(C({0, 2, 4, 6}) | C({0, 1, 4, 5}) << 1 | C({0, 1, 2, 3}) << 2 | Q(0, false) << 3 | Q(1, false) << 4 |
                 Q(2, false) << 5 | C({0, 1, 2, 3, 4, 5, 6, 7}) << 6);
  o[1] = uint8_t(C({1, 3, 5, 7}) | C({2, 3, 6, 7}) << 1 | C({4, 5, 6, 7}) << 2 | Q(0, true) << 3 | Q(1, true) << 4 |
                 Q(2, true) << 5 | 1 << 6);
  return o;
}

// The spare as the loader checks it. main: main bytes (2048: large).
struct SpareCheck {
  bool codes = false;  // every code in its place
  bool sum = true;     // v1 data: the word sum (true where none is expected)
  uint32_t value = 0;  // v1 header: the value in the spare
};
inline SpareCheck CheckSpare(const Bytes& page, uint32_t main, int version, bool header, uint32_t headerChunks = 2) {
  const uint8_t* m = page.data();
  const uint8_t* s = page.data() + main;
  const uint32_t spare = uint32_t(page.size()) - main;
  const bool large = main == 2048;
  SpareCheck c;
  c.codes = true;
  const uint32_t chunks = !large ? 1 : header ? headerChunks : 4;
  for (uint32_t k = 0; k < chunks; ++k) {
    if (version == 2) {
      const uint32_t d = large ? 16 * k + 8 : 8;
      const auto a = RefEcc256(m + 512 * k), b = RefEcc256(m + 512 * k + 256);
      c.codes = c.codes && std::equal(a.begin(), a.end(), s + d) && std::equal(b.begin(), b.end(), s + d + 3);
      if (header) {
        const auto e = RefEcc8(s + d - 8);
        c.codes = c.codes && std::equal(e.begin(), e.end(), s + d + 6);
      }
    } else {
      const uint32_t at = header ? (large ? 8 + 16 * k : 0) : (large ? 44 + 4 * k : 8);
      const auto a = RefEccVal(m + 512 * k);
      c.codes = c.codes && std::equal(a.begin(), a.end(), s + at);
    }
  }
  if (version == 1 && !header) {
    uint32_t sum = 0;
    for (uint32_t w = 0; w + 1 < spare / 2; ++w) sum += Le16(s + 2 * w);
    c.sum = (sum & 0xFFFF) == Le16(s + spare - 2);
  }
  if (version == 1 && header) c.value = Le32(s + (large ? 4 : 12));
  return c;
}

struct ListRecord {
  uint32_t start;
  std::string tag;
};
inline std::vector<ListRecord> ReadList(const Bytes& page) {
  std::vector<ListRecord> r;
  for (uint32_t j = 0; j < 10; ++j)
    r.push_back({Le32(&page[16 * j + 8]), std::string(page.begin() + 16 * j + 12, page.begin() + 16 * j + 16)});
  return r;
}

struct Space {
  uint32_t count;
  std::vector<std::array<uint32_t, 3>> extents;  // 14
  Bytes slot;
  bool zeros = true;  // 192..267
  bool sumOk = false;
};
inline Space ReadSpace(const Bytes& p) {
  Space s;
  s.count = Le32(&p[4]);
  for (uint32_t i = 0; i < 14; ++i) {
    const uint32_t at = i < 10 ? 8 + 12 * i : 144 + 12 * (i - 10);
    s.extents.push_back({Le32(&p[at]), Le32(&p[at + 4]), Le32(&p[at + 8])});
  }
  s.slot.assign(p.begin() + 128, p.begin() + 144);
  for (uint32_t k = 192; k < 268; ++k) s.zeros = s.zeros && p[k] == 0;
  uint32_t sum = 0;
  for (uint32_t w = 0; w < 67; ++w) sum += Le32(&p[4 * w]);
  s.sumOk = sum == Le32(&p[268]);
  return s;
}

// G(s, n) on a part with these bad blocks.
inline uint32_t G(const std::set<uint32_t>& bad, uint32_t s, uint32_t n, uint32_t blocks = 4096) {
  for (uint32_t b = s; b < blocks; ++b) {
    if (bad.count(b)) continue;
    if (n == 0) return b;
    --n;
  }
  return kNo;
}

}  // namespace mtktest
