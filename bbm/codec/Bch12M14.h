// BCH-12 parity of a controller sector (1,024 data bytes and 32 spare bytes):
// binary BCH over GF(2^14) (x^14 + x^10 + x^6 + x + 1, 0x4443) correcting 12 bit
// errors, g(x) = m1 m3 .. m23 of degree 168
// (0x120BBA549566BA23004BF345D7ADC79EAE3330C560D). The message is the data and spare
// bytes 0-8 (1,033 bytes), each byte bit 0 first; parity M(x) x^168 mod g(x), no
// inversion, stored bit 0 first in spare bytes 9-29: x^167 in bit 0 of spare byte 9
// down to x^0 in bit 7 of spare byte 29.
#ifndef BBM_CODEC_BCH12M14_H
#define BBM_CODEC_BCH12M14_H

#include <cstdint>

#include "bbm/codec/BchProfile.h"

namespace Bch12M14 {

constexpr int kDataBytes = 1024;
constexpr int kSpareBytes = 32;
constexpr int kSectorBytes = kDataBytes + kSpareBytes;
constexpr int kMessageSpareBytes = 9;  // spare bytes 0-8 are part of the message
constexpr int kParityOffset = 9;       // in the spare
constexpr int kParityBytes = 21;

const codec::BchCodec& Codec();

// data: the sector's 1,024 data bytes; spare: its 32 spare bytes, of which 0-8 are
// read and 9-29 receive the parity, 30-31 0xFF.
void iGenBch(const std::uint8_t* data, std::uint8_t* spare);

}  // namespace Bch12M14

#endif  // BBM_CODEC_BCH12M14_H
