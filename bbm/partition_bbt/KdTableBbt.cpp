#include "bbm/partition_bbt/KdTableBbt.h"

#include "bbm/codec/HammingCodes.h"
#include "bbm/codec/StBch18Ecc.h"

namespace kdbbt {

void RawLayout(uint8_t* page, uint32_t pageBytes) { StBch18Ecc::CalculateECC(page, pageBytes, 2); }

void SpareCodes(uint8_t* page, uint32_t mainBytes) { NAND_m_Ecc1Calculate(page, page + mainBytes, mainBytes); }

const bbmformat::BbtDescriptor kRawMap{bbmformat::BbtLayout::kStBch18Raw,
                                       bbmformat::kBbtNone,  // the pattern is on the header page
                                       {bbmformat::kBbtMain, bbmformat::kBbtMirror},
                                       bbmformat::kBbtNone,
                                       0,
                                       false,
                                       bbmformat::BbtSeal::kStBch18Raw};
const bbmformat::BbtDescriptor kPlainMap{bbmformat::BbtLayout::kLinear,
                                         bbmformat::kBbtNone,
                                         {bbmformat::kBbtMain, bbmformat::kBbtMirror},
                                         bbmformat::kBbtNone,
                                         0,
                                         false,
                                         bbmformat::BbtSeal::kNone};

}  // namespace kdbbt
