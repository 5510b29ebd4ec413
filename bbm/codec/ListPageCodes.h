// Check values of the bad-block list pages some skip schemes write into the
// first good block.
//
//   CrcMsbNoAugment(data, n)
//     CRC-32 polynomial 0x04C11DB7, most significant bit first, without the
//     four zero bytes the textbook form appends: the register is loaded with
//     data[0..3] read most significant byte first and inverted; every further
//     byte enters at the bottom, reg = T[reg >> 24] ^ ((reg << 8) | byte),
//     T the non-reflected table (Crc32Msb); the result is the inverted
//     register. "123456789" gives 0x74527081. With fewer than four bytes the
//     register is loaded with those there are (most significant first).
//
//   ShiftCheck32(data, n)
//     Register 1; for each byte, its bits from bit 0 to bit 7: when the
//     register's bit 0 differs from the bit, reg = (reg >> 1) ^ 0x84088000,
//     else reg >>= 1. "abc" gives 0x03794644.
//
//   BitPositionCode32(data, n)
//     XOR, over every bit k = 8 * byte + bit (bit 0 first) that is 1, of
//     (k << 16) | (k ^ 0xFFFF); all bits of 2,048 0xFF bytes give 0.
#ifndef BBM_CODEC_LISTPAGECODES_H
#define BBM_CODEC_LISTPAGECODES_H

#include <cstddef>
#include <cstdint>

namespace codec {

std::uint32_t CrcMsbNoAugment(const std::uint8_t* data, std::size_t n);
std::uint32_t ShiftCheck32(const std::uint8_t* data, std::size_t n);
std::uint32_t BitPositionCode32(const std::uint8_t* data, std::size_t n);

}  // namespace codec

#endif  // BBM_CODEC_LISTPAGECODES_H
