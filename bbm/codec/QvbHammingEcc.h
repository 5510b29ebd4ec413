// The 3-byte Hamming code of a 512-byte chunk taken as 256 little-endian 16-bit
// words (word w = byte 2w + 256 x byte 2w+1), every parity complemented, so that
// all-0x00 and all-0xFF chunks give FF FF FF:
//   bits 2k, 2k+1 (k = 0-7)      LP(k,0), LP(k,1): the words whose index has bit k = 0 / 1
//   bits 16+2m, 17+2m (m = 0-3)  CP(m,0), CP(m,1): the bit positions b (0-15) whose bit
//                                m is 0 / 1, over all words
// Read on bytes this is the i.MX NFC 512-byte layout (kImxNfc512 of
// bbm/codec/HammingCodes.h): a word's index bit k is its bytes' index bit k + 1,
// position bits 0-2 are the byte's column bits and position bit 3 is byte index bit 0.
#ifndef BBM_CODEC_QVBHAMMINGECC_H
#define BBM_CODEC_QVBHAMMINGECC_H

#include <cstdint>

namespace QvbHammingEcc {

constexpr int kChunkData = 512;

// The 24-bit code of 512 data bytes.
std::uint32_t make_ecc_256word(const std::uint8_t* data);

}  // namespace QvbHammingEcc

#endif  // BBM_CODEC_QVBHAMMINGECC_H
