// 18-error-correcting binary BCH code over GF(2^14) (x^14 + x^5 + x^3 + x + 1) that
// NAND controllers keep per 1,024-byte sector: 252 parity bits in 32 bytes. Data bits
// are taken bit 0 first; ECC byte m holds parity bits 8m .. 8m+7 bit 0 first, parity
// bit 0 being the remainder's coefficient of x^251; the top four bits of byte 31 are 0.
#ifndef BBM_CODEC_STBCH18ECC_H
#define BBM_CODEC_STBCH18ECC_H

#include <cstddef>
#include <cstdint>

#include "bbm/codec/BchCode.h"

namespace StBch18Ecc {

constexpr std::size_t kSectorBytes = 1024;
constexpr std::size_t kEccBytes = 32;
constexpr std::size_t kRecordBytes = kSectorBytes + kEccBytes;

const codec::BchCode& Code();

// ECC of one 1,024-byte sector into ecc[0..31].
void EncodeSector(const std::uint8_t* data, std::uint8_t* ecc);

// Rewrites a page buffer of pageBytes bytes (main area then spare) in the controller's
// raw layout: sector s, taken from bytes 1,024 s onward, becomes [data][ECC] at
// 1,056 s; the spare area's old content is dropped and every byte after the last
// record is 0xFF. Works in place, allocates nothing. Only records that fit in the
// buffer are written; returns false when fewer than `sectors` fitted.
bool CalculateECC(std::uint8_t* page, std::size_t pageBytes, std::size_t sectors);

}  // namespace StBch18Ecc

#endif  // BBM_CODEC_STBCH18ECC_H
