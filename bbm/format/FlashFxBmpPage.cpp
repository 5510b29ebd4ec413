#include "bbm/format/FlashFxBmpPage.h"

#include <cstring>

#include "frame/ByteOrder.h"

namespace ffx {
namespace {

template <class T>
bool Parity(T& value, int mode, int position) {
  if (position < 0 || position >= static_cast<int>(8 * sizeof(T))) return false;
  const T bit = static_cast<T>(T{1} << position);
  value = static_cast<T>(value & ~bit);
  int ones = 0;
  for (T v = value; v != 0; v = static_cast<T>(v & (v - 1))) ++ones;
  // Odd parity: the parity bit makes the count odd; even parity: even.
  const bool set = mode == 1 ? (ones % 2 == 0) : (ones % 2 == 1);
  if (set) value = static_cast<T>(value | bit);
  return true;
}

}  // namespace

bool InsertParityBit(uint16_t& value, int mode, int position) { return Parity(value, mode, position); }
bool InsertParityBit(uint32_t& value, int mode, int position) { return Parity(value, mode, position); }

uint16_t BlockSizeCode(uint32_t blockBytes) {
  for (uint16_t code = 15; code <= 21; ++code)
    if (blockBytes == (1u << code)) return code;
  return static_cast<uint16_t>(blockBytes);
}

void BuildBmpPage(uint8_t* page, uint32_t pageBytes, const BmpFields& f, const uint32_t* map, int copy, bool wide) {
  std::memset(page, 0xFF, pageBytes);
  if (f.mainBytes < kBmpHeaderBytes || f.mainBytes > pageBytes) return;
  uint32_t users = f.userBlocks;
  uint16_t block = f.blockSize, reserved = f.reserved;
  InsertParityBit(users, 1, 31);
  InsertParityBit(block, 1, 15);
  InsertParityBit(reserved, 1, 15);
  std::memcpy(page, kBmpSignature, sizeof kBmpSignature);
  PutLE32(page + 8, users);
  PutLE16(page + 12, block);
  PutLE16(page + 14, copy == 0 ? 0x0000 : 0xFFFF);
  PutLE32(page + 16, users);
  PutLE16(page + 20, block);
  PutLE16(page + 22, f.mainBytes <= 512 ? 512 : 2048);
  PutLE16(page + 26, reserved);
  PutLE16(page + 28, reserved);
  for (uint32_t k = 0; k < MapEntries(f.mainBytes); ++k) PutLE32(page + kBmpHeaderBytes + 4 * k, map[k]);
  if (wide) SwapBytePairs(page, pageBytes);
}

bool ParseBmpPage(const uint8_t* src, uint32_t mainBytes, bool wide, BmpPage* out, uint32_t* map) {
  if (mainBytes < kBmpHeaderBytes) return false;
  uint8_t h[kBmpHeaderBytes];
  std::memcpy(h, src, sizeof h);
  if (wide) SwapBytePairs(h, sizeof h);
  if (std::memcmp(h, kBmpSignature, sizeof kBmpSignature) != 0) return false;
  out->userBlocks = GetLE32(h + 8);
  out->blockSize = GetLE16(h + 12);
  out->copyMarker = GetLE16(h + 14);
  out->userBlocks2 = GetLE32(h + 16);
  out->blockSize2 = GetLE16(h + 20);
  out->pageSize = GetLE16(h + 22);
  out->reserved = GetLE16(h + 26);
  out->reserved2 = GetLE16(h + 28);
  for (uint32_t k = 0; map != nullptr && k < MapEntries(mainBytes); ++k) {
    uint8_t e[4];
    std::memcpy(e, src + kBmpHeaderBytes + 4 * k, 4);
    if (wide) SwapBytePairs(e, 4);
    map[k] = GetLE32(e);
  }
  return true;
}

}  // namespace ffx
