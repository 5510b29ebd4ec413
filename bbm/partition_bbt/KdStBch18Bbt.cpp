#include "bbm/partition_bbt/KdStBch18Bbt.h"

#include "bbm/codec/StBch18Ecc.h"

namespace kdbbt {

void RawLayout(uint8_t* page, uint32_t pageBytes) { StBch18Ecc::CalculateECC(page, pageBytes, 2); }

}  // namespace kdbbt
