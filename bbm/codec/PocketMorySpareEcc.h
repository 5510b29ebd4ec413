// Spare layout and 7-byte parity of the pages the PocketMory scheme generates
// (its TOC-status and VFL-context pages; image pages pass unchanged).
//
// Parity: binary BCH over GF(2^13) (x^13 + x^4 + x^3 + x + 1) correcting 4 bit
// errors per 512-byte sector, extended by (x + 1): G(x) of degree 53 =
// (x + 1) m1 m3 m5 m7, bit mask 0x3CF650C4FC8BFD. The parity is M(x) x^53 mod
// G(x), data bytes in order, bit 7 first, register from 0, no inversion; it is
// stored left-aligned in 7 bytes (x^52 in bit 7 of byte 0, x^0 in bit 3 of byte
// 6, bits 2..0 of byte 6 zero).
//
// Spare of a page of 2,048 main bytes (kind 0 TOC-status, 1 VFL-context):
//   0..3   FF 00 FF FF
//   4..15  0xFF, except 8: the kind mark (0xFF kind 0, 0x00 kind 1; another kind 0xFF)
//   16+8i  parity of main sector i (i = 0..3), then 0x00 at 23+8i
//   48     parity of spare bytes 4..47 followed by 468 bytes 0xFF, then 0x00 at 55
//   56..63 a copy of 48..55
// 4,096 main bytes: 0..3 as above, 4..23 0xFF except the mark at 8, 24+8i parity
// of sector i (i = 0..7) and 0x00 at 31+8i, 88 the parity of spare 4..87 padded
// with 0xFF to 512 bytes, 0x00 at 95, 96..103 a copy of 88..95. Any other main
// size: only bytes 0..3. Bytes not named keep what the caller put there.
#ifndef BBM_CODEC_POCKETMORYSPAREECC_H
#define BBM_CODEC_POCKETMORYSPAREECC_H

#include <cstdint>

#include "bbm/codec/BchProfile.h"

namespace PocketMorySpareEcc {

constexpr int kParityBytes = 7;
constexpr std::uint8_t kKindTocStatus = 0;
constexpr std::uint8_t kKindVflContext = 1;

const codec::BchCodec& Codec();

// Parity of `length` data bytes into parity[0..6].
void enc_reg(int length, const std::uint8_t* data, std::uint8_t* parity);

// One byte step: the 7 stored bytes of v(x) x^53 mod G(x), t[0] the most
// significant.
void enc_mult(std::uint8_t value, std::uint8_t* t);

// Spare bytes the layout of a main size needs: 64 (2,048), 104 (4,096), 4 (other).
std::uint32_t SpareBytesNeeded(std::uint32_t mainBytes);

// Fills spare[0 .. spareBytes) of a generated page from its `mainBytes` main
// bytes. A spare shorter than the layout is refused (false), nothing written.
bool MakeSpareData(const std::uint8_t* main, std::uint32_t mainBytes, std::uint8_t* spare, std::uint32_t spareBytes,
                   std::uint8_t kind);

}  // namespace PocketMorySpareEcc

#endif  // BBM_CODEC_POCKETMORYSPAREECC_H
