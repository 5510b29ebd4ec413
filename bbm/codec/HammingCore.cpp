#include "bbm/codec/HammingCore.h"

#include <array>

namespace codec {
namespace hamming {

namespace {

// Per byte: bit 0 parity of bits 0,2,4,6; bit 1 parity of bits 1,3,5,7.
constexpr std::array<std::uint8_t, 256> MakePlaneParity() {
  std::array<std::uint8_t, 256> t{};
  for (unsigned b = 0; b < 256; ++b) {
    unsigned e = 0, o = 0;
    for (int k = 0; k < 8; k += 2) {
      e ^= (b >> k) & 1u;
      o ^= (b >> (k + 1)) & 1u;
    }
    t[b] = static_cast<std::uint8_t>(e | (o << 1));
  }
  return t;
}
constexpr std::array<std::uint8_t, 256> kPlane = MakePlaneParity();

// Per byte: all ones when its bit parity is odd, else 0.
constexpr std::array<std::uint32_t, 256> MakeOddMask() {
  std::array<std::uint32_t, 256> t{};
  for (unsigned b = 0; b < 256; ++b) t[b] = ((kPlane[b] ^ (kPlane[b] >> 1)) & 1u) ? 0xFFFFFFFFu : 0u;
  return t;
}
constexpr std::array<std::uint32_t, 256> kOdd = MakeOddMask();

inline std::uint32_t AllIf(unsigned bit) { return 0u - static_cast<std::uint32_t>(bit & 1u); }

}  // namespace

unsigned Parity(std::uint32_t v) {
  v ^= v >> 16;
  v ^= v >> 8;
  const unsigned p = kPlane[v & 0xFFu];
  return (p ^ (p >> 1)) & 1u;
}

ByteFold FoldBytes(const std::uint8_t* data, std::size_t n) {
  std::uint32_t col = 0, line = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint8_t b = data[i];
    col ^= b;
    line ^= static_cast<std::uint32_t>(i) & kOdd[b];
  }
  return {static_cast<std::uint8_t>(col), line};
}

WordFold FoldWords(const std::uint8_t* data, std::size_t nwords, bool highFirst) {
  const std::size_t hi = highFirst ? 0 : 1;
  std::uint32_t col = 0, even = 0, odd = 0;
  for (std::size_t i = 0; i < nwords; ++i) {
    const std::uint8_t h = data[2 * i + hi];
    const std::uint8_t l = data[2 * i + (1 - hi)];
    // Both halves put even bits on even word positions, so plane parity adds up bytewise.
    const unsigned p = static_cast<unsigned>(kPlane[h] ^ kPlane[l]);
    col ^= (static_cast<std::uint32_t>(h) << 8) | l;
    const std::uint32_t idx = static_cast<std::uint32_t>(i);
    even ^= idx & AllIf(p);
    odd ^= idx & AllIf(p >> 1);
  }
  return {static_cast<std::uint16_t>(col), {even, odd}};
}

}  // namespace hamming
}  // namespace codec
