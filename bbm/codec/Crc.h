// Table-driven CRCs of width 8, 16 or 32, a byte at a time, from the usual four
// parameters: polynomial in normal (most-significant-bit-first) form, reflection
// (input and output reflected together), initial register and final XOR. The table is
// built by the compiler when the Crc object is constexpr.
//
//   constexpr codec::Crc<std::uint16_t> kCrc({0x8005, false, 0x4F4E, 0});
//   std::uint16_t v = kCrc.Compute(data, n);          // or Init / Update ... / Final
//
// Named CRCs:
//   Crc16Grmv()     poly 0x8005, init 0x4F4E, most significant bit first, no final XOR
//   Crc16Mcrf4xx()  poly 0x1021 reflected (0x8408), init 0xFFFF, no final XOR
//   crc32word       the word checksum of the block heads with bad-block table (below)
#ifndef BBM_CODEC_CRC_H
#define BBM_CODEC_CRC_H

#include <array>
#include <cstddef>
#include <cstdint>

namespace codec {

template <typename W>
struct CrcParams {
  W poly;
  bool reflected;
  W init;
  W xorout;
};

template <typename W>
class Crc {
  static_assert(sizeof(W) == 1 || sizeof(W) == 2 || sizeof(W) == 4, "CRC width 8, 16 or 32");
  static constexpr int kBits = 8 * static_cast<int>(sizeof(W));
  static constexpr std::uint32_t kMask = kBits == 32 ? 0xFFFFFFFFu : (1u << kBits) - 1u;

 public:
  constexpr explicit Crc(CrcParams<W> p) : m_p(p), m_table{} {
    for (std::uint32_t i = 0; i < 256; ++i) {
      std::uint32_t c = 0;
      if (p.reflected) {
        const std::uint32_t rpoly = Reflect(p.poly, kBits);
        c = i;
        for (int k = 0; k < 8; ++k) c = (c & 1u) ? (c >> 1) ^ rpoly : c >> 1;
      } else {
        const std::uint32_t top = 1u << (kBits - 1);
        c = kBits >= 8 ? i << (kBits - 8) : i;
        for (int k = 0; k < 8; ++k) c = ((c & top) ? (c << 1) ^ p.poly : c << 1) & kMask;
      }
      m_table[i] = static_cast<W>(c & kMask);
    }
  }

  const CrcParams<W>& Params() const { return m_p; }
  // Table entry v: the register change of one byte v from a zero register.
  constexpr W Entry(std::uint8_t v) const { return m_table[v]; }

  // Register before the first byte (the reflected algorithm keeps it reflected).
  constexpr W Init() const { return m_p.reflected ? static_cast<W>(Reflect(m_p.init, kBits)) : m_p.init; }

  W Update(W reg, const std::uint8_t* data, std::size_t n) const {
    std::uint32_t c = reg;
    if (m_p.reflected) {
      for (std::size_t i = 0; i < n; ++i) c = m_table[(c ^ data[i]) & 0xFFu] ^ (kBits > 8 ? c >> 8 : 0u);
    } else {
      for (std::size_t i = 0; i < n; ++i) {
        const std::uint32_t idx = ((c >> (kBits - 8)) ^ data[i]) & 0xFFu;
        c = (m_table[idx] ^ (kBits > 8 ? c << 8 : 0u)) & kMask;
      }
    }
    return static_cast<W>(c);
  }

  W Final(W reg) const { return static_cast<W>(reg ^ m_p.xorout); }
  W Compute(const std::uint8_t* data, std::size_t n) const { return Final(Update(Init(), data, n)); }

 private:
  static constexpr std::uint32_t Reflect(std::uint32_t v, int bits) {
    std::uint32_t r = 0;
    for (int i = 0; i < bits; ++i)
      if (v & (1u << i)) r |= 1u << (bits - 1 - i);
    return r;
  }

  CrcParams<W> m_p;
  std::array<W, 256> m_table;
};

const Crc<std::uint16_t>& Crc16Grmv();
const Crc<std::uint16_t>& Crc16Mcrf4xx();
// The CRC-32 polynomial 0x04C11DB7 in its most-significant-bit-first table form.
const Crc<std::uint32_t>& Crc32Msb();

// Checksum of n numeric 32-bit words: c = NOT w0; for each following word four table
// steps c = T[c AND 0xFF] XOR (c >> 8) on the most-significant-bit-first CRC-32 table,
// then c ^= w; the result is NOT c (one word gives itself, none gives 0).
std::uint32_t crc32word(const std::uint32_t* words, std::size_t n);

}  // namespace codec

#endif  // BBM_CODEC_CRC_H
