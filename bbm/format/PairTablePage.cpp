#include "bbm/format/PairTablePage.h"

#include <cstring>

#include "bbm/codec/BchCodes.h"

namespace bbmformat {

void UpdateInfo(uint8_t* field, uint32_t value) {
  field[0] = static_cast<uint8_t>(value);
  field[1] = static_cast<uint8_t>(value >> 8);
  field[2] = 0;
  field[3] = 0;
}

void PairTablePageBuild(uint8_t* page, uint32_t mainBytes, const PairTableFields& f) {
  if (f.odd) {
    for (uint32_t t = 0; t < 8; ++t) UpdateInfo(page + 16 + 4 * t, f.data[t]);
  } else {
    for (uint32_t t = 0; t < 24; ++t) UpdateInfo(page + 12 + 4 * t, f.area[t]);
    for (uint32_t t = 0; t < 8; ++t) UpdateInfo(page + 1208 + 4 * t, f.data[t]);
    UpdateInfo(page + 1804, f.own);
    if (f.last) {
      const uint32_t n = f.freeCount < kPairTableFreeMax ? f.freeCount : kPairTableFreeMax;
      UpdateInfo(page + 2256, n);
      for (uint32_t j = 0; j < n; ++j) UpdateInfo(page + 2260 + 4 * j, f.frees[j]);
    }
    UpdateInfo(page + 3284, f.good);
    UpdateInfo(page + 3288, f.badPairs);
  }
  const uint32_t sectors = mainBytes / 512;
  for (uint32_t k = 0; k < sectors; ++k) {
    const bool coded = f.last || (f.odd ? k == 0 : (k == 0 || k == 2 || k == 3 || k == 6));
    if (!coded) continue;
    uint8_t in[bchcodes::kEcc13bInputBytes];
    uint8_t* slice = page + mainBytes + 16 * k;
    std::memcpy(in, page + 512 * k, 512);
    std::memcpy(in + 512, slice, 3);
    bchcodes::Ecc_13B_BCH(in, slice + 3, bchcodes::kEcc13bInputBytes);
  }
}

}  // namespace bbmformat
