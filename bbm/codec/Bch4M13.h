// BCH codes over GF(2^13) (x^13 + x^4 + x^3 + x + 1) that the i.MX51-class skip schemes
// write after each chunk of a raw page. Message and parity are taken as 16-bit
// little-endian words sent from bit 15 down, every bit inverted, the parity padded
// with one-bits to whole words: an erased chunk carries all-0xFF parity.
//   t = 4: 520 message bytes, 52 parity bits + 12 one-bits = 8 bytes
//   t = 8: 524 message bytes, 104 parity bits + 8 one-bits = 14 bytes
#ifndef BBM_CODEC_BCH4M13_H
#define BBM_CODEC_BCH4M13_H

#include "bbm/codec/BchCode.h"

namespace Bch4M13 {

constexpr int kT4DataBytes = 520;
constexpr int kT4ParityBytes = 8;
constexpr int kT8DataBytes = 524;
constexpr int kT8ParityBytes = 14;

const codec::GaloisField& Field();
const codec::BchCode& CodeT4();
const codec::BchCode& CodeT8();

// data: 520 bytes (unchanged); parity: 8 bytes out.
void ECC_Skip_iMX51_8BYTE(const unsigned char* data, unsigned char* parity);
// data: 524 bytes (unchanged); parity: 14 bytes out.
void ECC_Skip_MX51_14BYTE(const unsigned char* data, unsigned char* parity);

}  // namespace Bch4M13

#endif  // BBM_CODEC_BCH4M13_H
