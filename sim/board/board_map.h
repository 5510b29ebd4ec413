// Bus addresses of the simulated programmer board. The host stand-in hands
// these out through HWRegGet and the ...AddrGet calls; the board decodes them.
#pragma once
#include <cstdint>

namespace sim {
namespace map {

// Memory controller: the internal memory map base the processor reports.
constexpr uint32_t kImmr = 0xFF000000u;
constexpr uint32_t BR(unsigned x) { return kImmr + 0x100u + 8u * x; }
constexpr uint32_t OR(unsigned x) { return kImmr + 0x104u + 8u * x; }

// FPGA block (64 KiB aligned; the hardware layer derives its base from NAND_CTRL).
constexpr uint32_t kFpgaBase = 0xFA400000u;
constexpr uint32_t kNandCtrl = kFpgaBase + 0x00;    // 32-bit
constexpr uint32_t kScope = kFpgaBase + 0x0C;       // derived by the module from DUT_CTRL
constexpr uint32_t kMode = kFpgaBase + 0x10;        // 16-bit
constexpr uint32_t kDutCtrl = kFpgaBase + 0x20;     // 16-bit
constexpr uint32_t kDutDataSel = kFpgaBase + 0x30;  // 16-bit
constexpr uint32_t kOscCtrl = kFpgaBase + 0x40;     // 32-bit (pin mode)
constexpr uint32_t kLegacyCfg = kFpgaBase + 0x44;   // 16-bit
constexpr uint32_t kFpgaVer = kFpgaBase + 0x48;     // 32-bit
constexpr uint32_t kOscFreq = kFpgaBase + 0x50;     // 16-bit (strobe routing) or 32-bit (frequency)
constexpr uint32_t kAddrCfg = kFpgaBase + 0x54;     // 16-bit
constexpr uint32_t DutWData(unsigned i) { return kFpgaBase + 0x60 + 2u * i; }  // 16-bit
constexpr uint32_t DutRData(unsigned i) { return kFpgaBase + 0x70 + 2u * i; }  // 16-bit
// State machine, bit-error counters, buffers: kFpgaBase + 0x80 ... + 0x1C7FF.

// Data ports.
constexpr uint32_t kGangPort = 0xFA480000u;       // 16-bit R/W
constexpr uint32_t kSingleSktPort = 0xFA480004u;  // 16-bit R
constexpr uint32_t kCompareValue = 0xFA480008u;   // 16-bit
constexpr uint32_t kCompareMask = 0xFA48000Cu;    // 16-bit
constexpr uint32_t kDevBase = 0xFA490000u;        // never accessed

// Fixed board registers of the image stream.
constexpr uint32_t kMsCtrl = 0xFA800218u;
constexpr uint32_t kPageRamWindow = 0xFA824000u;  // alias of the 0x4800-byte block RAM
constexpr uint32_t kTimer = 0xFA20099Cu;          // 16-bit free-running

}  // namespace map
}  // namespace sim
