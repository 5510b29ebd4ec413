#include "bbm/codec/Crc.h"

namespace codec {

namespace {

constexpr Crc<std::uint16_t> kCrc16Grmv({0x8005, false, 0x4F4E, 0});
constexpr Crc<std::uint16_t> kCrc16Mcrf4xx({0x1021, true, 0xFFFF, 0});
constexpr Crc<std::uint32_t> kCrc32Msb({0x04C11DB7u, false, 0, 0});

}  // namespace

const Crc<std::uint16_t>& Crc16Grmv() { return kCrc16Grmv; }
const Crc<std::uint16_t>& Crc16Mcrf4xx() { return kCrc16Mcrf4xx; }
const Crc<std::uint32_t>& Crc32Msb() { return kCrc32Msb; }

std::uint32_t crc32word(const std::uint32_t* words, std::size_t n) {
  if (n == 0) return 0;
  std::uint32_t c = ~words[0];
  for (std::size_t i = 1; i < n; ++i) {
    for (int k = 0; k < 4; ++k) c = kCrc32Msb.Entry(static_cast<std::uint8_t>(c)) ^ (c >> 8);
    c ^= words[i];
  }
  return ~c;
}

}  // namespace codec
