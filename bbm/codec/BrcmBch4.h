// Spare code of the RBA table schemes: per 512-byte sector, a binary BCH code
// correcting 4 bit errors whose 7 parity bytes go into the sector's 16-byte spare
// chunk at 9..15.
//
//   BrcmBch4   GF(2^14) x^14 + x^12 + x^11 + x + 1 (0x5803), g = m1 m3 m5 m7 of degree
//              56 (0x1B98B3A06375B75). Code word: the sector's 512 main bytes, then its
//              chunk's bytes 0..8 (521 bytes), each bit 7 first; parity x^56 d(x) mod
//              g(x), x^55 in bit 7 of byte 0 down to x^0 in bit 0 of byte 6.
//   52-bit     GF(2^13) x^13 + x^4 + x^3 + x + 1 (0x201B), g = m1 m3 m5 m7 of degree
//   member     52 (0x14523043AB86AB, Bch4M13's t = 4 code). Code word: the sector's 512
//              main bytes, then nine constant 0xFF bytes (the chunk is not read), bit 7
//              first, followed by four zero bits; the 52 remainder bits right-aligned in
//              the 7 bytes read as one big-endian number (byte 0 bits 7..4 zero, x^51 in
//              bit 3 of byte 0, x^0 in bit 0 of byte 6).
//
// SetSpareAreaValues*(main, mainBytes, spare, spareBytes) write the parity of every
// sector (mainBytes / 512) into its chunk and leave the other spare bytes alone. A main
// area that is not whole sectors, or a spare of fewer than 16 bytes per sector, is
// refused (false), nothing written.
#ifndef BBM_CODEC_BRCMBCH4_H
#define BBM_CODEC_BRCMBCH4_H

#include <cstdint>

#include "bbm/codec/BchProfile.h"

namespace BrcmBch4 {

constexpr int kSectorBytes = 512;
constexpr int kChunkBytes = 16;
constexpr int kCoveredSpareBytes = 9;  // chunk bytes in the code word
constexpr int kDataBytes = kSectorBytes + kCoveredSpareBytes;
constexpr int kParityBytes = 7;

const codec::BchCodec& Codec();

// sector: 512 bytes; chunk9: the chunk's first 9 bytes; parity: 7 bytes out.
void Encode(const std::uint8_t* sector, const std::uint8_t* chunk9, std::uint8_t* parity);
bool SetSpareAreaValues(const std::uint8_t* main, std::uint32_t mainBytes, std::uint8_t* spare,
                        std::uint32_t spareBytes);

// 52-bit member. sector: 512 bytes; parity: 7 bytes out.
void Encode52(const std::uint8_t* sector, std::uint8_t* parity);
bool SetSpareAreaValues52(const std::uint8_t* main, std::uint32_t mainBytes, std::uint8_t* spare,
                          std::uint32_t spareBytes);

}  // namespace BrcmBch4

#endif  // BBM_CODEC_BRCMBCH4_H
