// Boot-ROM BCH code of the relocation-table boot schemes: a 16-error-correcting binary
// BCH code over GF(2^15) (x^15 + x + 1) with 240 parity bits, protecting a 2,080-byte
// boot region with 30 parity bytes.
#ifndef BBM_MONAHANS_BCH_H
#define BBM_MONAHANS_BCH_H

#include "bbm/codec/BchCode.h"

typedef unsigned char u8;

namespace MonahansBch {
constexpr int kDataBytes = 2080;
constexpr int kParityBytes = 30;
// The code object, built on first use and kept for the module's life.
const codec::BchCode& Code();
}  // namespace MonahansBch

// Parity of the 2,080 bytes at data into ecc[0..29]. Bit k of data byte j is the
// coefficient of x^(16879 - 8j - k) of the message (first byte's bit 0 highest); bit 7
// of ecc byte j holds remainder coefficient R(8j), bit 0 R(8j + 7).
void CalBootRomEcc(const u8* data, u8* ecc);

#endif  // BBM_MONAHANS_BCH_H
