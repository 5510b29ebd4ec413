#include "bbm/partition_bbt/KdHeaderedBbt.h"

#include "bbm/codec/HammingCodes.h"
#include "bbm/codec/StBch18Ecc.h"

namespace kdbbt {

void RawLayout(uint8_t* page, uint32_t pageBytes) { StBch18Ecc::CalculateECC(page, pageBytes, 2); }

void SpareCodes(uint8_t* page, uint32_t mainBytes) { NAND_m_Ecc1Calculate(page, page + mainBytes, mainBytes); }

}  // namespace kdbbt
