// Device unit: 4 Gbit SLC NAND, 4,096 blocks x 64 pages x (2,048 + 64)
// bytes, x8, 1.8 V, 63-ball BGA. The records are mutable: the "SFSPCFY: "
// settings overwrite DEVPARMS in place.
#pragma once
#include <cstdint>

#include "DevParms.h"
#include "StdNandParams.h"

namespace MCX_MX30UF4G28AB_BGA63 {

// Socket-adapter catalogue number of this part. Its WE/OE pins (0xA6/0xA7)
// pass only with legacy wiring, so the engine's legacy-wiring adapter list
// must contain this number.
constexpr uint32_t kAdapterId = 0x00002638u;

constexpr uint32_t kPinCount = 63;
constexpr uint32_t kSectorCount = 2;  // entries of devSectors[]

extern DEVPARMS devParms;
extern DEVPINS devPins[kPinCount];
extern DEVSECTORS devSectors[kSectorCount];
extern StdNandParamsPins nandParams;

}  // namespace MCX_MX30UF4G28AB_BGA63
