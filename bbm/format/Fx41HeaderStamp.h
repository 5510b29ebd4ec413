// The eight bytes the boot loaders of the Monahans and version 2.1 partition
// composites look for in the FlashFX Pro 4.1 header pages: spare bytes 0 .. 7
// (right behind the main area) of page 0 of both header blocks hold
//
//   FF FF 8A 0C 13 0F BB BB
//
// written as they stand on either bus width, over whatever the FlashFX
// scheme put there.
//
//   Fx41HeaderStampPut(page, mainBytes)   writes them at page + mainBytes
#pragma once
#include <cstdint>

namespace bbmformat {

constexpr uint32_t kFx41HeaderStampBytes = 8;
constexpr uint8_t kFx41HeaderStamp[kFx41HeaderStampBytes] = {0xFF, 0xFF, 0x8A, 0x0C, 0x13, 0x0F, 0xBB, 0xBB};

void Fx41HeaderStampPut(uint8_t* page, uint32_t mainBytes);

}  // namespace bbmformat
