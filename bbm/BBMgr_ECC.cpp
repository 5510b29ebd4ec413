#include "bbm/BBMgr_ECC.h"

#include <cstdint>

#include "bbm/codec/HammingCore.h"

u8 ecc_gen[3];

namespace {

// The 24 parity bits as (P1(j), P0(j)) pairs and the column parities.
struct Parities {
  std::uint32_t p1;  // bit j = P1(j), j = 0 .. 8
  std::uint32_t p0;  // bit j = P0(j)
  unsigned c[6];     // C0(0), C1(0), C0(1), C1(1), C0(2), C1(2)
};

Parities Compute(const u8* data) {
  using codec::hamming::Parity;
  const codec::hamming::ByteFold f = codec::hamming::FoldBytes(data, 512);
  const std::uint32_t all = 0u - Parity(f.col);
  Parities p;
  p.p1 = f.line & 0x1FFu;
  p.p0 = (f.line ^ all) & 0x1FFu;
  static const std::uint8_t kMasks[6] = {0x55, 0xAA, 0x33, 0xCC, 0x0F, 0xF0};
  for (int i = 0; i < 6; ++i) p.c[i] = Parity(f.col & kMasks[i]);
  return p;
}

// Interleaves P1 (odd bits) and P0 (even bits) of address bits base .. base+3.
u8 Pairs(const Parities& p, int base) {
  unsigned v = 0;
  for (int j = 0; j < 4; ++j)
    v |= (((p.p0 >> (base + j)) & 1u) << (2 * j)) | (((p.p1 >> (base + j)) & 1u) << (2 * j + 1));
  return static_cast<u8>(v);
}

void Reference(const u8* data, u8* out, bool complement) {
  const Parities p = Compute(data);
  unsigned b2 = ((p.p0 >> 8) & 1u) | (((p.p1 >> 8) & 1u) << 1);
  for (int i = 0; i < 6; ++i) b2 |= p.c[i] << (2 + i);
  const u8 inv = complement ? 0xFF : 0x00;
  out[0] = static_cast<u8>(Pairs(p, 0) ^ inv);
  out[1] = static_cast<u8>(Pairs(p, 4) ^ inv);
  out[2] = static_cast<u8>(b2 ^ inv);
}

}  // namespace

int EccGen3(const u8* data, bool complement) {
  Reference(data, ecc_gen, complement);
  return 0;
}

void EccGen_S(const u8* data, u8* out) { Reference(data, out, true); }

void make_ecc_512(const u8* data) {
  Reference(data, ecc_gen, false);
  // Swap within the pairs of address bits 0 and 1 (bits 0-1 and 2-3 of byte 0).
  const unsigned b = ecc_gen[0];
  ecc_gen[0] = static_cast<u8>((b & 0xF0u) | ((b & 0x05u) << 1) | ((b & 0x0Au) >> 1));
}
