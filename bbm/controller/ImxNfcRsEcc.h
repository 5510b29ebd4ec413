// Reed-Solomon code of the i.MX25/35-class NAND flash controller per 528-byte sector
// (512 data bytes, 16 spare bytes), on the shared engine (bbm/codec/RsCode.h):
// GF(2^9), x^9 + x^4 + 1 (0x211), roots alpha^1 .. alpha^8. Sector bytes 0 .. 518 are
// complemented and cut bit 0 first into 9-bit symbols (461 full ones and a last one of
// the three top bits of byte 518), symbol 0 the highest coefficient. Registers R7
// (x^7) .. R0 (x^0) form a 72-bit stream, R7 first, each bit 0 first, filling 9 bytes
// bit 0 first; the bytes are stored complemented at sector bytes 519 .. 527. An erased
// sector is a code word with all-0xFF parity. Bytes from 519 on change nothing.
#ifndef BBM_CONTROLLER_IMXNFCRSECC_H
#define BBM_CONTROLLER_IMXNFCRSECC_H

#include <cstdint>

#include "bbm/codec/RsCode.h"

namespace ImxNfcRsEcc {

constexpr int kMessageBytes = 519;
constexpr int kParityBytes = 9;
constexpr int kSectorBytes = 528;
constexpr int kRoots = 8;

const codec::RsCodec& Codec();

// Registers of sector bytes 0 .. 518: registers[k] = R_k, k = 0 .. 7.
void Registers(const std::uint8_t* sector, std::uint32_t* registers);

// Reads sector bytes 0 .. 518; writes the 9 stored parity bytes to spare16[7 .. 15].
int calc_ecc(const std::uint8_t* sector, std::uint8_t* spare16);

// Packs the 2t = 8 registers (R_k at index k, their low 9 bits) as above and, when
// flag is 0, stores the 9 complemented bytes at sector bytes 519 .. 527; any other flag
// stores nothing. This code has t = 4: another t stores nothing.
int calc_spare(int flag, int t, const std::uint32_t* registers, std::uint8_t* sector);

}  // namespace ImxNfcRsEcc

#endif  // BBM_CONTROLLER_IMXNFCRSECC_H
