#include "bbm/format/PocketMoryVFLCxt.h"

#include <cstring>

#include "bbm/codec/PocketMorySpareEcc.h"
#include "frame/ByteOrder.h"

namespace bbmformat {

void VflCxtMarkBad(PocketMoryVFLCxt& c, uint32_t b) {
  c.bitmap[b >> 6] = static_cast<uint8_t>(c.bitmap[b >> 6] & ~(1u << (7 - ((b >> 3) & 7))));
}

void VflCxtWrite(uint8_t* out, const PocketMoryVFLCxt& c) {
  PutLE32(out, c.bank);
  for (uint32_t k = 0; k < 65; ++k) PutLE16(out + 4 + 2 * k, c.contextBlocks[k]);
  PutLE16(out + 134, 0);
  PutLE32(out + 136, 0xFFFFFFFFu);
  PutLE32(out + 140, c.contextIndex);
  PutLE16(out + 144, c.badCount);
  PutLE16(out + 146, 0);
  PutLE16(out + 148, 0);
  PutLE16(out + 150, c.usableCount);
  for (uint32_t u = 0; u < kVflCxtEntries; ++u) PutLE16(out + 152 + 2 * u, c.table[u]);
  std::memcpy(out + 1752, c.bitmap, 256);
  std::memcpy(out + 2008, c.tocStatus, 4);
}

bool PocketMoryTocStatusPage(uint8_t* page, uint32_t mainBytes, uint32_t spareBytes, const PocketMoryVFLCxt& c) {
  std::memset(page, 0xFF, mainBytes + spareBytes);
  std::memcpy(page, c.tocStatus, 4);
  return PocketMorySpareEcc::MakeSpareData(page, mainBytes, page + mainBytes, spareBytes,
                                           PocketMorySpareEcc::kKindTocStatus);
}

bool PocketMoryVflContextPage(uint8_t* page, uint32_t mainBytes, uint32_t spareBytes, const PocketMoryVFLCxt& c) {
  std::memset(page, 0xFF, mainBytes + spareBytes);
  std::memset(page, 0x00, mainBytes);
  VflCxtWrite(page, c);
  return PocketMorySpareEcc::MakeSpareData(page, mainBytes, page + mainBytes, spareBytes,
                                           PocketMorySpareEcc::kKindVflContext);
}

}  // namespace bbmformat
