#include "bbm/format/XsrPoolControlBlock.h"

#include <cstring>

#include "bbm/BBMgr_ECC.h"
#include "bbm/core/ReservePool.h"
#include "frame/ByteOrder.h"

namespace xsr {

bool AssignPool(BadBlockMgr::BadBlkTable* list, uint32_t count, const Areas& a, Version v, uint32_t* sys) {
  using bbmcore::End;
  bbmcore::ReservePool pool(bbmcore::BadSet(list, count), {a.rbaStart, a.devBlocks - 1});
  const int up = v == Version::kV2 ? 2 : 4;
  const int down = v == Version::kV2 ? 1 : 2;
  bool ok = true;
  // The top blocks first: a short pool then fails the lower system blocks.
  for (int k = 0; k < down; ++k) ok &= pool.TakeTop(&sys[up + k]);
  for (int k = 0; k < up; ++k) ok &= pool.TakeBottom(&sys[k]);
  if (!ok) {
    for (int k = 0; k < up + down; ++k) sys[k] = bbmcore::kNoBlock;
  }
  const auto locked = bbmcore::ReplaceListed(list, count, pool, {a.lockedFrom, a.unlockedStart, End::kTop, a.rbaStart});
  const auto unlocked =
      bbmcore::ReplaceListed(list, count, pool, {a.unlockedStart, a.rbaStart, End::kBottom, a.rbaStart});
  return ok && locked.unserved == 0 && unlocked.unserved == 0;
}

void PcbHeader(uint8_t* image, const char* signature, uint32_t partner) {
  std::memcpy(image, signature, 8);
  PutLE16(image + 8, 1);
  PutLE16(image + 10, static_cast<uint16_t>(partner));
  std::memset(image + 12, 0x00, 8);
}

uint32_t BlockMap(uint8_t* image, uint32_t segments, const uint8_t* header, const BadBlockMgr::BadBlkTable* list,
                  uint32_t count, uint32_t from, uint32_t to, uint32_t rbaStart) {
  for (uint32_t s = 0; s < segments; ++s) std::memcpy(image + kSectorBytes * s, header, 4);
  uint32_t n = 0;
  for (uint32_t i = 0; i < count && n < segments * kSegmentEntries; ++i) {
    const uint32_t b = list[i].bad_blk;
    if (b < from || b >= to) continue;
    uint8_t* e = image + kSectorBytes * (n / kSegmentEntries) + 4 + 4 * (n % kSegmentEntries);
    PutLE16(e, static_cast<uint16_t>(b));
    PutLE16(e + 2, static_cast<uint16_t>(list[i].repl_blk - rbaStart));
    ++n;
  }
  return n;
}

void PartitionPage(uint8_t* image, uint32_t version, const Partition* parts, uint32_t count, const char* signature) {
  if (count > kMaxPartitions) count = kMaxPartitions;
  std::memcpy(image, signature, 8);
  PutLE32(image + 8, version);
  PutLE32(image + 12, count);
  for (uint32_t n = 0; n < count; ++n) {
    uint8_t* e = image + 16 + 16 * n;
    PutLE32(e, parts[n].id);
    PutLE32(e + 4, parts[n].attribute);
    PutLE32(e + 8, parts[n].start);
    PutLE32(e + 12, parts[n].length);
  }
}

void EpiaPage(uint8_t* image, uint32_t id, uint32_t size, const char* text1, const char* text2) {
  PutLE32(image, id);
  PutLE32(image + 4, size);
  const char* texts[2] = {text1, text2};
  for (int t = 0; t < 2; ++t) {
    uint8_t* field = image + 8 + kEpiaTextBytes * t;
    std::memset(field, 0xFF, kEpiaTextBytes);
    if (texts[t] == nullptr) continue;
    for (uint32_t k = 0; k < kEpiaTextBytes && texts[t][k] != '\0'; ++k) field[k] = static_cast<uint8_t>(texts[t][k]);
  }
}

void SetSpareAreaValues(const uint8_t* image, uint8_t* spare, uint8_t special, const SpareContext& c) {
  if (special == kPartitionPage) return;
  uint8_t code[3];
  EccGen3(image, false);
  std::memcpy(code, ecc_gen, 3);
  const uint8_t tail[13] = {0xFE, 0xFF, 0xFF, code[0], code[1], code[2], 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  uint32_t pageNo = 0;
  bool numbered = true;
  switch (special) {
    case kUnlockedHeader: pageNo = c.rbaStart * c.pagesPerBlock; break;
    case kLockedHeader: pageNo = (c.devBlocks - 1) * c.pagesPerBlock; break;
    case kUnlockedMap: pageNo = c.rbaStart * c.pagesPerBlock + 2; break;
    default: numbered = false; break;
  }
  if (numbered) {
    spare[0] = static_cast<uint8_t>(pageNo);
    spare[1] = static_cast<uint8_t>(pageNo >> 8);
    spare[2] = static_cast<uint8_t>(pageNo >> 16);
    std::memcpy(spare + 3, tail, 13);
  } else {
    std::memcpy(spare, tail, 13);
  }
}

void SetSpareAreaValuesLargeDW(uint8_t* spare) {
  static const uint8_t kHead[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0xFF};
  std::memcpy(spare, kHead, 8);
}

void Swap16(uint8_t* p, uint32_t bytes) { SwapBytePairs(p, bytes); }

void ComposePage(uint8_t* out, uint32_t pageBytes, uint32_t imageMainBytes, const SectorSource src[4], bool codes) {
  std::memset(out, 0xFF, pageBytes);
  for (int s = 0; s < 4; ++s) {
    if (src[s].image == nullptr) continue;
    uint8_t* sec = out + kSectorBytes * s;
    uint8_t* seg = out + 4 * kSectorBytes + 16 * s;
    if (src[s].segment == kHeaderOnly)
      std::memcpy(sec, src[s].image, 4);
    else
      std::memcpy(sec, src[s].image + kSectorBytes * static_cast<uint32_t>(src[s].segment), kSectorBytes);
    std::memcpy(seg, src[s].image + imageMainBytes, 16);
    if (codes) EccGen_S(sec, seg + 8);
  }
}

void OverlayHeader(uint8_t* page, uint32_t mainBytes, const uint8_t* hdr) {
  for (uint32_t s = 0; s < 2; ++s) {
    std::memcpy(page + kSectorBytes * s, hdr, kSectorBytes);
    std::memcpy(page + mainBytes + 16 * s, hdr + mainBytes, 16);
  }
}

void ComposeDoubled(uint8_t* out, const uint8_t* image, uint32_t pageBytes) {
  std::memcpy(out, image, pageBytes);
  std::memcpy(out + kSectorBytes, image, kSectorBytes);
}

}  // namespace xsr
