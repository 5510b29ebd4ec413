#include "bbm/format/StBbtInfoPage.h"

#include <cstring>
#include <utility>

#include "bbm/codec/StBch18Ecc.h"
#include "frame/ByteOrder.h"

namespace bbmformat {

namespace {

constexpr uint32_t kSector = StBch18Ecc::kSectorBytes;
constexpr uint32_t kRecord = StBch18Ecc::kRecordBytes;
constexpr uint32_t kEcc = StBch18Ecc::kEccBytes;

// The ECC the ST boot loader's tables carry: the code's parity except the
// top four bits of each last byte.
constexpr uint8_t kMainEcc0[kEcc] = {0x00, 0x72, 0xdb, 0x19, 0x57, 0xc4, 0x5a, 0xea, 0x2c, 0x4a, 0x2d,
                                     0x64, 0xf0, 0x28, 0xfa, 0xb5, 0x1e, 0x24, 0x90, 0xb6, 0x57, 0x51,
                                     0xf8, 0xdf, 0x42, 0x90, 0x1a, 0xbb, 0x5d, 0x55, 0xab, 0x59};
constexpr uint8_t kMirrorEcc0[kEcc] = {0x71, 0xdf, 0x01, 0x22, 0xb0, 0xe5, 0x80, 0x95, 0x65, 0x7b, 0x4a,
                                       0x5a, 0xa8, 0x9d, 0x02, 0x53, 0xdd, 0x5a, 0xaf, 0x70, 0xc3, 0xa5,
                                       0x35, 0x3d, 0x76, 0x12, 0x17, 0x07, 0x28, 0x04, 0xcd, 0x05};
constexpr uint8_t kErasedEcc[kEcc] = {0x4e, 0x58, 0x0c, 0x7d, 0x69, 0x8f, 0x04, 0x46, 0x3c, 0x7c, 0xc2,
                                      0x8e, 0x2a, 0x3e, 0xe1, 0xba, 0xef, 0x92, 0xdd, 0xec, 0xe5, 0x65,
                                      0x8c, 0xc8, 0x8e, 0xf1, 0x65, 0xc0, 0x03, 0x33, 0xd9, 0x30};

}  // namespace

const StBbtInfoRecipe kStBbtSkipRecipe = {
    {0x01, 0xFF, 0xFF, 0xFF}, true, 20, {{kMainEcc0, kErasedEcc}, {kMirrorEcc0, kErasedEcc}}};

bool StBbtMapPageBuild(uint8_t* page, uint32_t pageBytes, const uint8_t* map, uint32_t mapBytes) {
  if (mapBytes > 2 * kSector || pageBytes < 2 * kRecord) return false;
  std::memset(page, 0xFF, pageBytes);
  std::memcpy(page, map, mapBytes);
  return StBch18Ecc::CalculateECC(page, pageBytes, 2);
}

uint8_t StBbtMapByte(const uint8_t* page, uint32_t j) { return page[j < kSector ? j : kRecord + (j - kSector)]; }

bool StBbtInfoPageBuild(uint8_t* page, uint32_t pageBytes, bool mirror, const StBbtInfoRecipe& r) {
  const size_t text = std::strlen(r.text) + 1;
  if (pageBytes < 2 * kRecord || r.textAt + text > kSector || r.zeroTo > kSector) return false;
  std::memset(page, 0xFF, pageBytes);
  std::memcpy(page, mirror ? "1tbB" : "Bbt0", 4);
  std::memcpy(page + 4, r.version, 4);
  if (r.fields8to19) {
    std::memset(page + 8, 0x10, 8);
    std::memset(page + 16, 0x20, 4);
  }
  std::memcpy(page + r.textAt, r.text, text);
  if (r.zeroTo > r.textAt + text) std::memset(page + r.textAt + text, 0x00, r.zeroTo - (r.textAt + text));
  if (r.ecc[mirror][0] == nullptr) return StBch18Ecc::CalculateECC(page, pageBytes, 2);
  // Stored codes: the sectors in the raw layout with the recipe's bytes.
  std::memmove(page + kRecord, page + kSector, kSector);
  std::memcpy(page + kSector, r.ecc[mirror][0], kEcc);
  std::memcpy(page + kRecord + kSector, r.ecc[mirror][1], kEcc);
  return true;
}

bool StBbtInfoPageIsMain(const uint8_t* page, const StBbtInfoRecipe& r) {
  return std::memcmp(page, "Bbt0", 4) == 0 && page[4] == r.version[0] && page[5] == r.version[1];
}

void StBbtSwapPairs(uint8_t* page, uint32_t bytes) { SwapBytePairs(page, bytes); }

}  // namespace bbmformat
