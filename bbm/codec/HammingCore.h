// Shared pass of the single-error-correcting Hamming codes (3-byte, 6-byte and i.MX NFC
// layouts). Every such code is made of column parities (parities of bit positions
// across the whole run, read off the XOR of all units) and line parities (for each
// address bit j, the parity of the units whose index has bit j set or clear). One pass
// gives both: the XOR of all units, and the XOR of the indices of the units whose bit
// parity is odd, whose bit j is the "index bit j set" line parity; the "clear" one is
// that bit XOR the overall parity. The layouts only pick and place bits.
#ifndef BBM_CODEC_HAMMINGCORE_H
#define BBM_CODEC_HAMMINGCORE_H

#include <cstddef>
#include <cstdint>

namespace codec {
namespace hamming {

struct ByteFold {
  std::uint8_t col;    // XOR of all bytes
  std::uint32_t line;  // XOR of the indices of the bytes of odd parity
};

// Two bit planes of 16-bit words: plane 0 the even bit positions, plane 1 the odd ones.
struct WordFold {
  std::uint16_t col;      // XOR of all words
  std::uint32_t line[2];  // per plane: XOR of the indices of the words odd in that plane
};

ByteFold FoldBytes(const std::uint8_t* data, std::size_t n);
// nwords words of two bytes; highFirst: byte 2i is the high half of word i.
WordFold FoldWords(const std::uint8_t* data, std::size_t nwords, bool highFirst);

// Parity (0 or 1) of the bits of v.
unsigned Parity(std::uint32_t v);

}  // namespace hamming
}  // namespace codec

#endif  // BBM_CODEC_HAMMINGCORE_H
