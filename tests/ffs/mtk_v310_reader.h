// The V310 pages as the MediaTek loader and controller read them, written
// from their descriptions for the tests: the sector form of a page and its
// BCH-4 code bit by bit, the BRLYT, CBR, list and space pages by their field
// offsets, the mapping-table pages and the re-mark indicator block.
//
// Pages are taken as the part stores them (on a 16-bit part each stored
// 16-bit unit holds its high byte first); `Logical` turns them into 8-bit
// order, in which every field is little-endian.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/gf2m.h"

namespace v310test {

using Bytes = std::vector<uint8_t>;
constexpr uint32_t kNo = 0xFFFFFFFFu;
constexpr uint32_t kSector = 528;

inline uint32_t Le16(const uint8_t* p) { return uint32_t(p[0] | p[1] << 8); }
inline uint32_t Le32(const uint8_t* p) { return Le16(p) | Le16(p + 2) << 16; }

// Stored bytes of a 16-bit part in 8-bit order (and back: the same exchange).
inline Bytes Logical(Bytes b, bool wide) {
  if (wide)
    for (size_t k = 0; k + 1 < b.size(); k += 2) std::swap(b[k], b[k + 1]);
  return b;
}

// The image form of a page in sector form: sector k holds main bytes
// 512k .. 512k + 511, then spare bytes 16k .. 16k + 15.
inline Bytes FromSectors(const Bytes& stored, uint32_t mainBytes) {
  Bytes page(stored.size(), 0xFF);
  const uint32_t sectors = uint32_t(stored.size()) / kSector;
  for (uint32_t k = 0; k < sectors; ++k)
    for (uint32_t j = 0; j < kSector; ++j) {
      const uint8_t v = stored[kSector * k + j];
      if (j < 512)
        page[512 * k + j] = v;
      else
        page[mainBytes + 16 * k + (j - 512)] = v;
    }
  return page;
}

// ---- BCH-4 over GF(2^13), p(x) = x^13 + x^4 + x^3 + x + 1 ----
class Bch4Reference {
 public:
  Bch4Reference() {
    // g = m1 m3 m5 m7: the product of (x + alpha^e) over the conjugates
    // e = i * 2^j of alpha^1, alpha^3, alpha^5, alpha^7; binary coefficients.
    const gf2m::Field f{13, 0x201Bu};
    std::vector<uint32_t> roots;
    for (uint32_t i : {1u, 3u, 5u, 7u}) {
      uint32_t e = i;
      do {
        roots.push_back(f.Pow(e));
        e = e * 2 % 8191;
      } while (e != i);
    }
    const std::vector<uint32_t> g = f.FromRoots(roots);
    for (size_t d = 0; d < g.size(); ++d) m_g |= uint64_t(g[d] & 1u) << d;
  }
  uint64_t Generator() const { return m_g; }  // bits 0..52
  // Parity of sector bytes 0..519, bit-serial: bit j of byte i is the
  // coefficient of x^(4159 - 8i - j); coefficient of x^(51 - q) in bit q % 8
  // of byte q / 8 of the result (bytes 520..525 and the low nibble of 526).
  std::array<uint8_t, 7> Parity(const uint8_t* sector) const {
    const uint64_t top = 1ull << 51, mask = (1ull << 52) - 1;
    uint64_t r = 0;
    for (uint32_t i = 0; i < 520; ++i)
      for (uint32_t j = 0; j < 8; ++j) {
        const uint64_t in = (sector[i] >> j) & 1u;
        const bool fb = (in ^ ((r & top) ? 1u : 0u)) != 0;
        r = (r << 1) & mask;
        if (fb) r ^= m_g & mask;
      }
    std::array<uint8_t, 7> out{};
    for (uint32_t q = 0; q < 52; ++q)
      if (r >> (51 - q) & 1u) out[q / 8] = uint8_t(out[q / 8] | 1u << (q % 8));
    return out;
  }
  // Bytes 520..525 and the low nibble of 526 hold the code of bytes 0..519.
  bool Holds(const uint8_t* sector) const {
    const auto p = Parity(sector);
    for (uint32_t k = 0; k < 6; ++k)
      if (sector[520 + k] != p[k]) return false;
    return (sector[526] & 0x0F) == p[6];
  }

 private:
  uint64_t m_g = 0;
};

// Every sector of a stored page carries its code (8-bit order for the code).
inline bool SectorsCoded(const Bch4Reference& bch, const Bytes& stored, bool wide) {
  const Bytes l = Logical(stored, wide);
  for (uint32_t k = 0; k + kSector <= l.size(); k += kSector)
    if (!bch.Holds(&l[k])) return false;
  return true;
}

// ---- control pages (image form, 8-bit order) ----
struct Brlyt {
  uint32_t regionStart, regionEnd;
  std::vector<std::array<uint32_t, 2>> entries;  // [j] for j = 1..: start, end page
};
inline Brlyt ReadBrlyt(const Bytes& p, uint32_t bootCount) {
  Brlyt b{Le32(&p[12]), Le32(&p[16]), {}};
  for (uint32_t j = 1; j < bootCount; ++j) b.entries.push_back({Le32(&p[20 * j + 8]), Le32(&p[20 * j + 12])});
  return b;
}
inline uint32_t ReadCbr(const Bytes& p) { return Le32(&p[64]); }

struct ListPage {
  uint32_t lastBoot, cbr, cbrLast;
  std::vector<std::array<uint32_t, 2>> images;  // [k] for k = 1..: start page, end page
};
inline ListPage ReadList(const Bytes& p, uint32_t images) {
  ListPage l{Le32(&p[20]), Le32(&p[24]), Le32(&p[28]), {}};
  for (uint32_t k = 1; k < images; ++k) l.images.push_back({Le32(&p[36 + 16 * k]), Le32(&p[40 + 16 * k])});
  return l;
}

struct SpacePage {
  std::array<std::array<uint32_t, 3>, 20> extents;  // [k]: code image k + 1
  uint32_t uStart, uLast, bStart, bLast;
  bool sumOk;
};
inline uint32_t SpaceExtentAt(uint32_t k) { return k < 10 ? 8 + 12 * k : 144 + 12 * (k - 10); }
inline SpacePage ReadSpace(const Bytes& p) {
  SpacePage s{};
  for (uint32_t k = 0; k < 20; ++k) {
    const uint32_t at = SpaceExtentAt(k);
    s.extents[k] = {Le32(&p[at]), Le32(&p[at + 4]), Le32(&p[at + 8])};
  }
  s.uStart = Le32(&p[128]);
  s.uLast = Le32(&p[132]);
  s.bStart = Le32(&p[136]);
  s.bLast = Le32(&p[140]);
  uint32_t sum = 0;
  for (uint32_t w = 0; w < 67; ++w) sum += Le32(&p[4 * w]);
  s.sumOk = sum == Le32(&p[268]);
  return s;
}

// Mapping-table entries of a code image's page: u32 at 4e.
inline std::vector<uint32_t> ReadEntries(const Bytes& p, uint32_t count) {
  std::vector<uint32_t> e;
  for (uint32_t k = 0; k < count; ++k) e.push_back(Le32(&p[4 * k]));
  return e;
}

// FMD5 table: a u16 per data block at 2n, a u16 per group at T - 16 + 2g;
// table byte q in table page q / main at q % main (spare not counted).
struct Fmd5Table {
  std::vector<Bytes> pages;  // image form, 8-bit order
  uint32_t main, size;
  uint32_t U16(uint32_t q) const {
    return uint32_t(pages[q / main][q % main] | pages[(q + 1) / main][(q + 1) % main] << 8);
  }
  uint32_t Entry(uint32_t n) const { return U16(2 * n); }
  uint32_t Group(uint32_t g) const { return U16(size - 16 + 2 * g); }
};

// ---- re-mark indicator (stored bytes) ----
// Page 0: the text (pairs exchanged on a 16-bit part), the BI at 512..513,
// 0xFF elsewhere; every other page 0xFF.
inline Bytes IndicatorPage0(const std::string& text, uint16_t bi, uint32_t pageBytes, bool wide) {
  Bytes l(pageBytes, 0xFF);
  for (size_t k = 0; k < text.size(); ++k) l[k] = uint8_t(text[k]);
  if (wide) {
    l = Logical(l, true);
    l[512] = uint8_t(bi >> 8);  // one 16-bit word: high byte first as stored
    l[513] = uint8_t(bi);
  } else {
    l[512] = uint8_t(bi);
    l[513] = uint8_t(bi >> 8);
  }
  return l;
}

}  // namespace v310test
