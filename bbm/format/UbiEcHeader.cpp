#include "bbm/format/UbiEcHeader.h"

#include "bbm/codec/Crc32.h"
#include "frame/ByteOrder.h"

namespace bbmformat {

uint32_t UbiEcHeaderCrc(const uint8_t* bigEndian60) { return Crc32::crc32(0xFFFFFFFFu, bigEndian60, 60); }

void UbiEcHeaderWrite(const UbiEcFields& f, UbiWordOrder order, uint8_t* out) {
  uint8_t be[kUbiEcHeaderBytes] = {};
  PutBE32(be + 0, kUbiEcMagic);
  be[4] = 1;
  PutBE32(be + 8, static_cast<uint32_t>(f.eraseCounter >> 32));
  PutBE32(be + 12, static_cast<uint32_t>(f.eraseCounter));
  PutBE32(be + 16, f.vidHeaderOffset);
  PutBE32(be + 20, f.dataOffset);
  PutBE32(be + 24, f.imageSeq);
  PutBE32(be + 60, UbiEcHeaderCrc(be));
  for (uint32_t w = 0; w < kUbiEcHeaderBytes; w += 4) {
    const uint32_t v = GetBE32(be + w);
    if (order == UbiWordOrder::kBigEndian) {
      PutBE32(out + w, v);
    } else {
      PutLE32(out + w, v);
    }
  }
}

}  // namespace bbmformat
