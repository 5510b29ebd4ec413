/*
 * Computes Reed-Solomon parity for one flash sector through a shared codec built from a constant
 * profile. calc_ecc does the whole job in one call, while Registers and calc_spare split it into
 * raw check symbols and their packing.
 */
#include "bbm/controller/ImxNfcRsEcc.h"

namespace ImxNfcRsEcc {

namespace {

using codec::RsCut;
using codec::RsPack;

constexpr codec::RsProfile kProfile{
    9, 0x211, 1, kRoots, {RsCut::kInOrder, true, RsCut::kLsbStream}, {true, false, RsPack::kLsbFirst, 0, true}};

}  // namespace

const codec::RsCodec& Codec() {
  // Built on the first call and then reused.
  static const codec::RsCodec c(kProfile);
  return c;
}

void Registers(const std::uint8_t* sector, std::uint32_t* registers) {
  const codec::RsCodec& c = Codec();
  std::uint16_t sym[codec::kRsMaxMessageSymbols];
  const std::size_t n = c.Symbols(sector, kMessageBytes, sym);
  std::uint16_t reg[kRoots];
  c.Code().Encode(sym, n, reg);
  for (int k = 0; k < kRoots; ++k) registers[k] = reg[k];
}

int calc_ecc(const std::uint8_t* sector, std::uint8_t* spare16) {
  // Sector byte 519 is spare byte 519 - 512 = 7.
  Codec().Encode(sector, kMessageBytes, spare16 + 7);
  return 0;
}

int calc_spare(int flag, int t, const std::uint32_t* registers, std::uint8_t* sector) {
  if (flag != 0 || t != kRoots / 2) return 0;
  std::uint16_t reg[kRoots];
  for (int k = 0; k < kRoots; ++k) reg[k] = static_cast<std::uint16_t>(registers[k] & 0x1FFu);
  Codec().Pack(reg, sector + kMessageBytes);
  return 0;
}

}  // namespace ImxNfcRsEcc
