#include "bbm/codec/ReservedAreaEcc.h"

#include "bbm/BBMgr_ECC.h"
#include "bbm/codec/Crc.h"

namespace ReservedAreaEcc {

namespace {

using namespace codec::hamming;

void Store(const HammingLayout& l, const std::uint8_t* data, std::uint8_t* code) {
  HammingStoreLe(l, HammingValue(l, ParitiesOf(data, kSectorBytes)), code);
}

}  // namespace

void XsrPiaGetECC(const std::uint8_t* data, std::uint8_t* code) {
  EccGen_S(data, code);
  // Byte 2 holds CP0 and CP1 complemented in bits 2 and 3; together they cover every bit.
  const unsigned all = ((code[2] >> 2) ^ (code[2] >> 3)) & 1u;
  code[3] = all ? 0xA0 : 0xF0;
}

void AdiXsrGetECC(const std::uint8_t* data, std::uint8_t* code) { Store(kAdiXsr, data, code); }

void EccGenM16(const std::uint8_t* sector, std::uint8_t* code) { Store(kEccGenM16, sector, code); }

void HiffsMakeECC(const std::uint8_t* data, int devWordSize, std::uint8_t* code) {
  Store(devWordSize == 2 ? kHiffs16 : kHiffs8, data, code);
}

std::uint8_t OrvCrcByte(const std::uint8_t* q) {
  return static_cast<std::uint8_t>(codec::Crc16Mcrf4xx().Compute(q, kSectorBytes));
}

std::uint32_t OrvEccWord(const std::uint8_t* q) { return HammingValue(kOrvWord, ParitiesOf(q, kSectorBytes)); }

void OrvCheckArea(const std::uint8_t* sector, std::uint8_t* area) {
  std::uint8_t q[kSectorBytes];
  for (int i = 0; i < kSectorBytes; ++i) q[i] = sector[i ^ 3];
  const std::uint8_t crc = OrvCrcByte(q);
  const std::uint32_t word = OrvEccWord(q);
  area[0] = 0x00;
  for (int k = 1; k <= 3; ++k) area[k] = crc;
  for (int r = 0; r < 3; ++r)
    for (int b = 0; b < 4; ++b) area[4 + 4 * r + b] = static_cast<std::uint8_t>(word >> (8 * b));
}

void ECC_Hamming_3BYTE(const std::uint8_t* sector, bool wide, std::uint8_t* code) {
  Store(wide ? kBremmick16 : kBremmick8, sector, code);
}

bool BremmickSectorCodes(const std::uint8_t* main, std::uint32_t mainBytes, std::uint8_t* spare,
                         std::uint32_t spareBytes, bool wide) {
  const std::uint32_t sectors = mainBytes / kSectorBytes;
  if (sectors == 0 || mainBytes % kSectorBytes != 0 || (wide && sectors % 2 != 0) ||
      spareBytes < kBremmickSpareOffset + 3 * sectors)
    return false;
  std::uint8_t* out = spare + kBremmickSpareOffset;
  if (!wide) {
    for (std::uint32_t s = 0; s < sectors; ++s) ECC_Hamming_3BYTE(main + kSectorBytes * s, false, out + 3 * s);
    return true;
  }
  for (std::uint32_t t = 0; t < sectors / 2; ++t) {
    std::uint8_t e0[3], e1[3];
    ECC_Hamming_3BYTE(main + kSectorBytes * (2 * t), true, e0);
    ECC_Hamming_3BYTE(main + kSectorBytes * (2 * t + 1), true, e1);
    const std::uint8_t pair[6] = {e0[1], e0[0], e1[0], e0[2], e1[2], e1[1]};
    for (int k = 0; k < 6; ++k) out[6 * t + k] = pair[k];
  }
  return true;
}

void MurovayCalculateECC(const std::uint8_t* data, std::uint8_t* code) { EccGen_S(data, code); }

}  // namespace ReservedAreaEcc
