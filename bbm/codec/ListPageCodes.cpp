#include "bbm/codec/ListPageCodes.h"

#include "bbm/codec/Crc.h"

namespace codec {

std::uint32_t CrcMsbNoAugment(const std::uint8_t* data, std::size_t n) {
  const Crc<std::uint32_t>& crc = Crc32Msb();
  std::uint32_t reg = 0;
  const std::size_t head = n < 4 ? n : 4;
  for (std::size_t i = 0; i < head; ++i) reg = reg << 8 | data[i];
  reg = ~reg;
  for (std::size_t i = head; i < n; ++i) reg = crc.Entry(static_cast<std::uint8_t>(reg >> 24)) ^ (reg << 8 | data[i]);
  return ~reg;
}

std::uint32_t ShiftCheck32(const std::uint8_t* data, std::size_t n) {
  std::uint32_t reg = 1;
  for (std::size_t i = 0; i < n; ++i) {
    for (int b = 0; b < 8; ++b) {
      const std::uint32_t bit = (data[i] >> b) & 1u;
      reg = ((reg ^ bit) & 1u) ? (reg >> 1) ^ 0x84088000u : reg >> 1;
    }
  }
  return reg;
}

std::uint32_t BitPositionCode32(const std::uint8_t* data, std::size_t n) {
  std::uint32_t code = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (data[i] == 0) continue;
    for (std::uint32_t b = 0; b < 8; ++b) {
      if (((data[i] >> b) & 1u) == 0) continue;
      const std::uint32_t k = static_cast<std::uint32_t>(8 * i) + b;
      code ^= (k << 16) | ((k ^ 0xFFFFu) & 0xFFFFu);
    }
  }
  return code;
}

}  // namespace codec
