#include "bbm/codec/ImxNfcHammingEcc.h"

#include <cstdint>

#include "bbm/codec/HammingCore.h"

namespace ImxNfcHammingEcc {

namespace {

struct Code {
  std::uint32_t lp1;  // bit k = LP(k,1)
  std::uint32_t lp0;  // bit k = LP(k,0)
  std::uint32_t cp;   // bit i = CPi
};

// Parities of the run, already complemented.
Code Compute(const unsigned char* d, std::size_t n) {
  using codec::hamming::Parity;
  static const std::uint8_t kGroups[6] = {0x55, 0xAA, 0x33, 0xCC, 0x0F, 0xF0};
  const codec::hamming::ByteFold f = codec::hamming::FoldBytes(d, n);
  const std::uint32_t all = 0u - Parity(f.col);
  Code c;
  c.lp1 = ~f.line;
  c.lp0 = ~(f.line ^ all);
  c.cp = 0;
  for (int i = 0; i < 6; ++i) c.cp |= (Parity(f.col & kGroups[i]) ^ 1u) << i;
  return c;
}

}  // namespace

unsigned long make_ecc_512byte(const unsigned char* data) {
  const Code c = Compute(data, 512);
  std::uint32_t v = 0;
  for (int k = 1; k <= 8; ++k) v |= (((c.lp0 >> k) & 1u) << (2 * (k - 1))) | (((c.lp1 >> k) & 1u) << (2 * (k - 1) + 1));
  v |= (c.cp & 0x3Fu) << 16;
  v |= (c.lp0 & 1u) << 22;
  v |= (c.lp1 & 1u) << 23;
  return v;
}

unsigned long make_ecc_3byte(const unsigned char* spare) {
  const Code c = Compute(spare, 3);
  std::uint32_t v = ((c.lp0 >> 1) & 1u) | (((c.lp1 >> 1) & 1u) << 1);
  v |= (c.cp & 0x3Fu) << 2;
  v |= (c.lp0 & 1u) << 8;
  v |= (c.lp1 & 1u) << 9;
  return v;
}

void SealChunk(unsigned char* chunk) {
  const unsigned long d = make_ecc_512byte(chunk);
  chunk[518] = static_cast<unsigned char>(d);
  chunk[519] = static_cast<unsigned char>(d >> 8);
  chunk[520] = static_cast<unsigned char>(d >> 16);
  const unsigned long s = make_ecc_3byte(chunk + 512);
  chunk[521] = static_cast<unsigned char>(s);
  chunk[522] = static_cast<unsigned char>(s >> 8);
}

}  // namespace ImxNfcHammingEcc
