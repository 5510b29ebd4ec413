#include "bbm/format/MtkFdmLayout.h"

#include <cstring>

#include "bbm/codec/HammingCodes.h"
#include "frame/ByteOrder.h"

namespace bbmformat {

namespace {
constexpr uint8_t kEnfb[4] = {0x45, 0x4E, 0x46, 0x42};
constexpr uint8_t kResb[4] = {0x52, 0x45, 0x53, 0x42};
constexpr char kSuper[] = "MTK_FOTA_SUPER_BLOCK_HEADER_V01";
}  // namespace

void MtkBootTablePut(uint8_t* main, const uint16_t entries[6]) {
  for (uint32_t k = 0; k < 8; ++k)
    for (uint32_t j = 0; j < 6; ++j) PutLE16(main + 50 + 64 * k + 2 * j, entries[j]);
}

void MtkBootTableXor(uint8_t* main, uint32_t value) {
  for (uint32_t k = 0; k < 8; ++k) PutLE32(main + 64 * k + 24, GetLE32(main + 64 * k + 24) ^ value);
}

void MtkListPagePut(uint8_t* main, const MtkListRecord records[kMtkListRecords], uint32_t count, uint32_t countBytes) {
  for (uint32_t j = 0; j < kMtkListRecords; ++j) {
    const MtkListRecord& r = records[j];
    if (r.keep) continue;
    uint8_t* at = main + 16 * j;
    PutLE32(at + 8, r.start);
    if (r.tag == MtkTag::kEnfb) std::memcpy(at + 12, kEnfb, 4);
    if (r.tag == MtkTag::kResb) std::memcpy(at + 12, kResb, 4);
  }
  if (countBytes == 2) {
    PutLE16(main + 160, static_cast<uint16_t>(count));
  } else {
    PutLE32(main + 160, count);
  }
}

bool MtkBlockListPage(uint32_t mainBytes, uint32_t count, uint32_t page) {
  return uint64_t{page} * (mainBytes / 4) <= count;
}

void MtkBlockListPut(uint8_t* main, const uint32_t* entries, uint32_t n) {
  for (uint32_t k = 0; k < n; ++k) PutLE32(main + 4 * k, entries[k]);
}

void MtkRegionHeaderPut(uint8_t* main, uint32_t value) {
  PutLE32(main + 64, value);
  PutLE32(main + 320, value);
}

void MtkMapTablePut(uint8_t* main, uint32_t mainBytes, uint32_t page, uint32_t tableSize, uint32_t entry,
                    uint32_t group, const uint8_t entryValue[2], const uint8_t counterValue[2]) {
  const uint64_t from = uint64_t{page} * mainBytes;
  const uint64_t at = 2 * uint64_t{entry};
  if (at >= from && at + 2 <= from + mainBytes) std::memcpy(main + (at - from), entryValue, 2);
  const uint64_t counter = uint64_t{tableSize} - 16 + 2 * uint64_t{group};
  if (counter >= from && counter + 2 <= from + mainBytes) std::memcpy(main + (counter - from), counterValue, 2);
}

bool MtkExHeaderPage(uint32_t mainBytes, uint32_t addr, uint32_t page) {
  const uint32_t p0 = addr / mainBytes;
  return page == p0 || (addr % mainBytes + kMtkExHeaderBytes > mainBytes && page == p0 + 1);
}

void MtkExHeaderPut(uint8_t* main, uint32_t mainBytes, uint32_t addr, uint32_t page, const uint8_t* header) {
  const uint32_t o = addr % mainBytes;
  const uint32_t inFirst = mainBytes - o < kMtkExHeaderBytes ? mainBytes - o : kMtkExHeaderBytes;
  if (page == addr / mainBytes) {
    std::memcpy(main + o, header, inFirst);
  } else {
    std::memcpy(main, header + inFirst, kMtkExHeaderBytes - inFirst);
  }
}

void MtkSuperHeaderPut(uint8_t* main) { std::memcpy(main, kSuper, sizeof(kSuper) - 1); }

void MtkSpacePagePut(uint8_t* main, uint32_t count, const MtkExtent extents[kMtkSpaceExtents], const uint8_t slot[16]) {
  PutLE32(main + 4, count);
  for (uint32_t i = 0; i < kMtkSpaceExtents; ++i) {
    uint8_t* at = main + (i < 10 ? 8 + 12 * i : 144 + 12 * (i - 10));
    PutLE32(at, extents[i].first);
    PutLE32(at + 4, extents[i].last);
    PutLE32(at + 8, extents[i].reserveEnd);
  }
  std::memcpy(main + 128, slot, 16);
  std::memset(main + 192, 0, 76);
  PutLE32(main + 268, MtkSpaceSum(main));
}

uint32_t MtkSpaceSum(const uint8_t* main) {
  uint32_t sum = 0;
  for (uint32_t w = 0; w < 67; ++w) sum += GetLE32(main + 4 * w);
  return sum;
}

uint32_t MtkSpareMinBytes(bool large) { return large ? 64 : 16; }

uint16_t MtkSpareSum(const uint8_t* spare, uint32_t spareBytes) {
  uint16_t sum = 0;
  for (uint32_t w = 0; w + 1 < spareBytes / 2; ++w) sum = static_cast<uint16_t>(sum + GetLE16(spare + 2 * w));
  return sum;
}

void MtkSpareEcc(const uint8_t* main, bool large, uint8_t* spare, uint32_t spareBytes, MtkForm form, uint32_t value,
                 const MtkSpareStyle& style) {
  const bool header = form == MtkForm::kHeader;
  const uint32_t chunks = !large ? 1 : header ? style.headerChunks : 4;
  if (style.version == 2) {
    for (uint32_t c = 0; c < chunks; ++c) {
      const uint32_t d = large ? 16 * c + 8 : 8;
      make_ecc_256_ECC2(spare + d, main + 512 * c);
      make_ecc_256_ECC2(spare + d + 3, main + 512 * c + 256);
      if (header) make_ecc_8_ECC2(spare + d + 6, spare + d - 8);
    }
    return;
  }
  if (header) {
    for (uint32_t c = 0; c < chunks; ++c) GetECCVal(main + 512 * c, spare + (large ? 8 + 16 * c : 0));
    if (style.valueInSpare) PutLE32(spare + (large ? 4 : 12), value);
    return;
  }
  for (uint32_t c = 0; c < chunks; ++c) GetECCVal(main + 512 * c, spare + (large ? 44 + 4 * c : 8));
  PutLE16(spare + spareBytes - 2, MtkSpareSum(spare, spareBytes));
}

}  // namespace bbmformat
