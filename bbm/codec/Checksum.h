// Small checksums and per-byte parities of boot headers and table pages.
//
//   CalculateChecksumI4    per 4-byte group (d0 d1 d2 d3) add d1*65536 + d0*256 + d2
//                          (d3 unused) to a 32-bit sum; while bits above 15 remain,
//                          sum = (sum AND 0xFFFF) OR (sum >> 16); the result is NOT sum
//   ByteSum32              the 32-bit sum of the bytes
//   NotSum32               NOT of the 32-bit sum of the bytes
//   ComputeCheckSum_IMX28  NotSum32 of buffer[start .. start+count-1], stored little-endian
//   Hamming13_8Parity      the five parity bits of a byte in the (13,8) code of the boot
//                          control block: bit 0 = d6^d5^d3^d2, bit 1 = d7^d5^d4^d2^d1,
//                          bit 2 = d7^d6^d5^d1^d0, bit 3 = d7^d4^d3^d0,
//                          bit 4 = d6^d4^d3^d2^d1^d0; bits 5-7 are 0
#ifndef BBM_CODEC_CHECKSUM_H
#define BBM_CODEC_CHECKSUM_H

#include <cstddef>
#include <cstdint>

namespace codec {

// length / 4 whole groups are summed; a partial last group is left out.
std::uint32_t CalculateChecksumI4(const std::uint8_t* data, std::size_t length);

std::uint32_t ByteSum32(const std::uint8_t* data, std::size_t n);
std::uint32_t NotSum32(const std::uint8_t* data, std::size_t n);

// Returns the checksum; out receives it low byte first. count <= 0 sums nothing.
std::uint32_t ComputeCheckSum_IMX28(const std::uint8_t* buffer, std::uint8_t* out, int start, int count);

std::uint8_t Hamming13_8Parity(std::uint8_t d);

}  // namespace codec

#endif  // BBM_CODEC_CHECKSUM_H
