#include "bbm/format/IceraHeaderBlock.h"

#include <cstring>

#include "bbm/codec/BchCodes.h"
#include "bbm/codec/Checksum.h"
#include "bbm/codec/HammingCodes.h"
#include "frame/ByteOrder.h"

namespace bbmformat {
namespace {

constexpr uint32_t kChunkBytes = 528;

// The code of chunk k in place; fields of earlier chunks are already final.
void SealChunk(IceraCode code, uint8_t* page, uint32_t mainBytes, uint32_t pageBytes, uint32_t k) {
  const uint32_t at = IceraFieldAt(mainBytes, k);
  if (code == IceraCode::kHamming2) {
    page[at] = 0;
    page[at + 1] = 0;
    PutLE16(page + at, mphalnand_ECCCalculate(page + kChunkBytes * k, kChunkBytes));
    return;
  }
  const uint32_t first = kChunkBytes * k;
  const uint32_t bytes = k + 1 == IceraChunks(pageBytes) ? at - first : kChunkBytes;
  uint32_t words[kChunkBytes / 4 + 1] = {};
  for (uint32_t b = 0; b < bytes; ++b) words[b / 4] |= static_cast<uint32_t>(page[first + b]) << (8 * (b % 4));
  uint32_t p[2];
  bchcodes::CalculateParity(words, bytes, p);
  PutLE32(page + at, p[0]);
  PutLE32(page + at + 4, p[1]);
}

}  // namespace

uint32_t IceraChunks(uint32_t pageBytes) { return pageBytes / kChunkBytes; }
uint32_t IceraFieldBytes(IceraCode code) { return code == IceraCode::kHamming2 ? 2 : 8; }
uint32_t IceraFieldAt(uint32_t mainBytes, uint32_t chunk) { return mainBytes + 8 + 16 * chunk; }

bool IceraFits(IceraCode code, uint32_t mainBytes, uint32_t pageBytes) {
  const uint32_t n = IceraChunks(pageBytes);
  if (n == 0) return false;
  const uint32_t last = IceraFieldAt(mainBytes, n - 1);
  // The BCH code's last chunk ends at its own field and may not be empty.
  if (code == IceraCode::kBch4 && last <= kChunkBytes * (n - 1)) return false;
  return uint64_t{last} + IceraFieldBytes(code) <= pageBytes;
}

void IceraHeaderFill(uint8_t* page, uint32_t devBlocks, uint32_t copy, const uint32_t bootStart[4]) {
  PutLE32(page + 16, devBlocks);
  PutLE32(page + 20, copy);
  for (uint32_t k = 0; k < 4; ++k) PutLE32(page + 24 + 4 * k, bootStart[k]);
  PutLE32(page, codec::CalculateChecksumI4(page + 4, 56));
}

void IceraBitmapFill(uint8_t* page, uint32_t mainBytes, uint32_t pageBytes, const uint32_t* blocks, uint32_t count) {
  std::memset(page, 0, mainBytes);
  std::memset(page + mainBytes, 0xFF, pageBytes - mainBytes);
  for (uint32_t k = 0; k < count; ++k) {
    if (blocks[k] < mainBytes * 8) IceraBitmapSet(page, blocks[k]);
  }
}

void IceraBitmapSet(uint8_t* page, uint32_t block) { page[block / 8] |= static_cast<uint8_t>(1u << (block % 8)); }

void IceraSeal(IceraCode code, uint8_t* page, uint32_t mainBytes, uint32_t pageBytes) {
  for (uint32_t k = 0; k < IceraChunks(pageBytes); ++k) SealChunk(code, page, mainBytes, pageBytes, k);
}

IceraMismatch IceraCheck(IceraCode code, const uint8_t* page, uint8_t* scratch, uint32_t mainBytes,
                         uint32_t pageBytes) {
  std::memcpy(scratch, page, pageBytes);
  const uint32_t width = IceraFieldBytes(code);
  for (uint32_t k = 0; k < IceraChunks(pageBytes); ++k) {
    SealChunk(code, scratch, mainBytes, pageBytes, k);
    const uint32_t at = IceraFieldAt(mainBytes, k);
    if (std::memcmp(scratch + at, page + at, width) != 0) {
      const uint32_t n = width < 4 ? width : 4;
      uint32_t computed = 0, stored = 0;
      for (uint32_t b = 0; b < n; ++b) {
        computed |= static_cast<uint32_t>(scratch[at + b]) << (8 * b);
        stored |= static_cast<uint32_t>(page[at + b]) << (8 * b);
      }
      return {static_cast<int>(k), computed, stored};
    }
  }
  return {-1, 0, 0};
}

}  // namespace bbmformat
