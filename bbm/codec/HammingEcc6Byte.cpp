#include "bbm/codec/HammingEcc6Byte.h"

#include <cstdint>

#include "bbm/codec/HammingCore.h"

namespace {

// Column groups CP0 .. CP5 as masks over the 8 columns of a plane.
constexpr std::uint8_t kColGroup[6] = {0x55, 0xAA, 0x33, 0xCC, 0x0F, 0xF0};

// Word-bit mask of a column group on plane p (column c is word bit 2c + p).
constexpr std::uint16_t WordMask(std::uint8_t cols, int p) {
  std::uint16_t m = 0;
  for (int c = 0; c < 8; ++c)
    if (cols & (1u << c)) m = static_cast<std::uint16_t>(m | (1u << (2 * c + p)));
  return m;
}

// The 22 positions of a plane's sequence: CP0 CP2 CP4 LP0 LP2 .. LP14 CP1 CP3 CP5 LP1 .. LP15.
std::uint32_t PlaneSequence(const codec::hamming::WordFold& f, int p) {
  using codec::hamming::Parity;
  const std::uint32_t total = 0u - Parity(f.col & WordMask(0xFF, p));
  const std::uint32_t lpOdd = f.line[p] & 0xFFu;             // LP(2k+1)
  const std::uint32_t lpEven = (f.line[p] ^ total) & 0xFFu;  // LP(2k)
  auto cp = [&f, p](int g) { return Parity(f.col & WordMask(kColGroup[g], p)); };
  return cp(0) | (cp(2) << 1) | (cp(4) << 2) | (lpEven << 3) | (cp(1) << 11) | (cp(3) << 12) | (cp(5) << 13) |
         (lpOdd << 14);
}

}  // namespace

void ECC_Monahans_6BYTE(const unsigned char* data, unsigned char* ecc, unsigned char width) {
  const codec::hamming::WordFold f = codec::hamming::FoldWords(data, 256, width == 2);
  const std::uint32_t even = PlaneSequence(f, 0);
  const std::uint32_t odd = PlaneSequence(f, 1);
  std::uint64_t code = 0;
  for (int n = 0; n < 22; ++n)
    code |= (static_cast<std::uint64_t>((even >> n) & 1u) << (2 * n)) |
            (static_cast<std::uint64_t>((odd >> n) & 1u) << (2 * n + 1));
  for (int i = 0; i < 6; ++i) ecc[i] = static_cast<unsigned char>(code >> (8 * i));
}
