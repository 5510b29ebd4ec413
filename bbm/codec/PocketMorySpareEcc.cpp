#include "bbm/codec/PocketMorySpareEcc.h"

#include <cstring>

namespace PocketMorySpareEcc {

namespace {

constexpr std::uint32_t kSector = 512;

constexpr codec::BchProfile kProfile{
    13, 0x201B, 4, "3CF650C4FC8BFD", {{codec::BchFeed::kMsbFirst, false}, codec::BchForm::kNatural, kParityBytes}};

// Sectors, where their parities start in the spare, and where the spare block's
// parity goes, per main size.
struct Layout {
  std::uint32_t sectors;
  std::uint32_t firstParity;  // spare offset of sector 0's parity
  std::uint32_t blockParity;  // spare offset of the parity over spare 4 .. blockParity - 1
};

bool LayoutOf(std::uint32_t mainBytes, Layout* l) {
  if (mainBytes == 2048) {
    *l = {4, 16, 48};
    return true;
  }
  if (mainBytes == 4096) {
    *l = {8, 24, 88};
    return true;
  }
  return false;
}

}  // namespace

const codec::BchCodec& Codec() {
  static const codec::BchCodec c(kProfile);
  return c;
}

void enc_reg(int length, const std::uint8_t* data, std::uint8_t* parity) {
  Codec().Encode(data, length > 0 ? static_cast<std::size_t>(length) : 0, parity);
}

void enc_mult(std::uint8_t value, std::uint8_t* t) { enc_reg(1, &value, t); }

std::uint32_t SpareBytesNeeded(std::uint32_t mainBytes) {
  Layout l;
  return LayoutOf(mainBytes, &l) ? l.blockParity + 16 : 4;
}

bool MakeSpareData(const std::uint8_t* main, std::uint32_t mainBytes, std::uint8_t* spare, std::uint32_t spareBytes,
                   std::uint8_t kind) {
  if (spareBytes < SpareBytesNeeded(mainBytes)) return false;
  spare[0] = 0xFF;
  spare[1] = 0x00;
  spare[2] = 0xFF;
  spare[3] = 0xFF;
  Layout l;
  if (!LayoutOf(mainBytes, &l)) return true;
  // The spare block is built in a 512-byte scratch sector of 0xFF whose first
  // bytes are spare 4 onwards; its parity covers the padding as well.
  std::uint8_t block[kSector];
  std::memset(block, 0xFF, sizeof block);
  block[4] = kind == kKindVflContext ? 0x00 : 0xFF;
  for (std::uint32_t i = 0; i < l.sectors; ++i) {
    std::uint8_t* p = block + (l.firstParity - 4) + 8 * i;
    enc_reg(static_cast<int>(kSector), main + kSector * i, p);
    p[kParityBytes] = 0x00;
  }
  const std::uint32_t span = l.blockParity - 4;
  std::memcpy(spare + 4, block, span);
  std::uint8_t* bp = spare + l.blockParity;
  enc_reg(static_cast<int>(kSector), block, bp);
  bp[kParityBytes] = 0x00;
  std::memcpy(bp + 8, bp, 8);
  return true;
}

}  // namespace PocketMorySpareEcc
