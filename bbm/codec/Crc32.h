// Reflected CRC-32 (polynomial 0xEDB88320), table-driven, a byte at a time. No
// inversion inside: the caller picks the initial register and whether to invert the
// result (0xFFFFFFFF in and the result kept as is gives CRC-32/JAMCRC; inverting both
// ends gives the usual CRC-32). Calls chain.
#ifndef BBM_CODEC_CRC32_H
#define BBM_CODEC_CRC32_H

#include <cstdint>

namespace Crc32 {

// Register after feeding length bytes at data starting from crc; length <= 0 reads
// nothing and returns crc. From crc = 0, one byte b gives table entry b.
std::uint32_t crc32(std::uint32_t crc, const unsigned char* data, int length);

}  // namespace Crc32

#endif  // BBM_CODEC_CRC32_H
