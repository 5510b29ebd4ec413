// The YVD loader's spare code of a generated page: the first 2,048 main bytes
// in eight chunks of 256; chunk j's calculate_ecc1 (P1) and calculate_ecc2
// (P2) (bbm/codec/HammingCodes.h) go to spare bytes at 8, 12, 24, 28, 40, 44,
// 56, 60 (so 512-byte sector s has its two codes at 16s + 8 and 16s + 12) as
// P1 low, P1 high, P2 low, P2 high. Other spare bytes keep their value.
#pragma once
#include <cstdint>

namespace codec {

constexpr uint32_t kYvdCodedMainBytes = 2048;
constexpr uint32_t kYvdSpareBytes = 64;  // spare bytes the code reaches

// main: at least 2,048 bytes; spare: at least 64.
void UpdateECCLargeBlk(const uint8_t* main, uint8_t* spare);

}  // namespace codec
