// The BCH codes that scheme units compute over the pages they generate, each a
// BchProfile (bbm/codec/BchProfile.h) on the shared engine, under the name its unit
// gives it. Data and code buffers are byte arrays, the same on every host.
//
//   BCH_4bits_m13        GF(2^13) x^13+x^11+x^10+x^9+x^7+x^4+1 (0x2E91), t 4, generator
//                        0x1381A10BDA2D8F; bit 7 first; 52 bits stored bit 7 first in 7
//                        bytes, then zero bytes
//   CalculateParity      GF(2^13) 0x25AF, t 4, generator 0x1000061B19E2E9; words taken
//                        bit 0 first (byte order of little-endian words), at most 8,139
//                        data bits; P bit j = coefficient of x^(51-j), out[0] = P bits
//                        0-31, out[1] = P bits 32-51
//   Ecc_13B_BCH          GF(2^13) 0x201B, t 8; 515 bytes with each pair of the first 512
//                        and bytes 512/514 exchanged, bit 0 first; output byte b bit k =
//                        coefficient of x^(8b+k)
//   bch_compute_checks   GF(2^13) 0x201B, t 8; 512 bytes bit 7 first; 13 bytes, highest
//   bch_ecc              parity byte first (bch_ecc: the same code under the name of the
//                        partition-header scheme's sector code)
//   CalculateECC         Bch4M13::CodeT4 (0x201B, t 4, generator 0x14523043AB86AB); bit 7
//   ecc_caculator        first, 52 bits in 7 bytes (R x^4 as a 56-bit big-endian number),
//                        low nibble of the last 0, nothing inverted; ecc_caculator is the
//                        boot-record scheme's form of it (at most 520 bytes)
//   make_ecc_512_4bit_v31  the same code over sector bytes 0..519 fed bit 0 first; the
//                        coefficient of x^(51-q) in bit q mod 8 of byte 520 + q / 8, so
//                        bytes 520..525 and the low nibble of 526 (its high nibble and
//                        byte 527 kept); computed in place on the stack
#ifndef BBM_CODEC_BCHCODES_H
#define BBM_CODEC_BCHCODES_H

#include <cstddef>
#include <cstdint>

#include "bbm/codec/BchProfile.h"

namespace bchcodes {

constexpr std::uint32_t kIceraMaxDataBits = 8139;  // 8,191-bit code word less 52 parity bits
constexpr int kEcc13bInputBytes = 515;

const codec::BchCodec& MbbsBch4();
const codec::BchCodec& IceraBch4();
const codec::BchCodec& Bch8M13();

// data: dataBytes bytes; code: codeBytes bytes out (7 parity bytes, then 0).
void BCH_4bits_m13(const std::uint8_t* data, std::uint8_t* code, int dataBytes, int codeBytes);

// words: ceil(byteCount / 4) words, message bit 32w + k = bit k of words[w].
void CalculateParity(const std::uint32_t* words, std::uint32_t byteCount, std::uint32_t out[2]);

// data: 515 bytes (unchanged); code: 13 bytes out. Any other length writes nothing and
// returns false.
bool Ecc_13B_BCH(const std::uint8_t* data, std::uint8_t* code, int length);

// data: 512 bytes; checks: 13 bytes out.
void bch_compute_checks(const std::uint8_t* data, std::uint8_t* checks);
inline void bch_ecc(const std::uint8_t* data, std::uint8_t* ecc) { bch_compute_checks(data, ecc); }

// code: 7 bytes out; data: length bytes.
void CalculateECC(std::uint8_t* code, const std::uint8_t* data, int length);
// data: len bytes (at most 520); out: 7 bytes. 0, or -1 (nothing written) for a longer record.
// sector: 528 bytes; the parity of bytes 0..519 into 520..525 and bits 0-3 of 526.
void make_ecc_512_4bit_v31(std::uint8_t* sector);

int ecc_caculator(const std::uint8_t* data, int len, std::uint8_t* out);

}  // namespace bchcodes

#endif  // BBM_CODEC_BCHCODES_H
