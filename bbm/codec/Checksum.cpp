#include "bbm/codec/Checksum.h"

#include <array>

namespace codec {

namespace {

constexpr std::uint8_t ParityOf(unsigned v) {
  unsigned p = 0;
  for (; v; v >>= 1) p ^= v & 1u;
  return static_cast<std::uint8_t>(p);
}

constexpr std::array<std::uint8_t, 256> MakeHamming13_8() {
  // Data bits feeding parity bits 0 .. 4.
  constexpr unsigned kMasks[5] = {0x6C, 0xB6, 0xE3, 0x99, 0x5F};
  std::array<std::uint8_t, 256> t{};
  for (unsigned d = 0; d < 256; ++d) {
    unsigned p = 0;
    for (int k = 0; k < 5; ++k) p |= static_cast<unsigned>(ParityOf(d & kMasks[k])) << k;
    t[d] = static_cast<std::uint8_t>(p);
  }
  return t;
}
constexpr std::array<std::uint8_t, 256> kHamming13_8 = MakeHamming13_8();

}  // namespace

std::uint32_t CalculateChecksumI4(const std::uint8_t* data, std::size_t length) {
  std::uint32_t sum = 0;
  for (std::size_t i = 0; i + 4 <= length; i += 4)
    sum += (static_cast<std::uint32_t>(data[i + 1]) << 16) + (static_cast<std::uint32_t>(data[i]) << 8) + data[i + 2];
  while (sum >> 16) sum = (sum & 0xFFFFu) | (sum >> 16);
  return ~sum;
}

std::uint32_t ByteSum32(const std::uint8_t* data, std::size_t n) {
  std::uint32_t sum = 0;
  for (std::size_t i = 0; i < n; ++i) sum += data[i];
  return sum;
}

std::uint32_t NotSum32(const std::uint8_t* data, std::size_t n) { return ~ByteSum32(data, n); }

std::uint32_t ComputeCheckSum_IMX28(const std::uint8_t* buffer, std::uint8_t* out, int start, int count) {
  const std::uint32_t v = count > 0 ? NotSum32(buffer + start, static_cast<std::size_t>(count)) : ~0u;
  for (int k = 0; k < 4; ++k) out[k] = static_cast<std::uint8_t>(v >> (8 * k));
  return v;
}

std::uint8_t Hamming13_8Parity(std::uint8_t d) { return kHamming13_8[d]; }

}  // namespace codec
