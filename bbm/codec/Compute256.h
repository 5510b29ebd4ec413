// The complemented 3-byte Hamming code of a 256-byte run used by the Atmel
// ECC of the relocation-table boot scheme, as a layout of the Hamming core:
//   byte 0 = NOT (P1(7) P0(7) P1(6) P0(6) P1(5) P0(5) P1(4) P0(4)), bits 7 .. 0
//   byte 1 = NOT (P1(3) P0(3) P1(2) P0(2) P1(1) P0(1) P1(0) P0(0))
//   byte 2 = NOT (C1(2) C0(2) C1(1) C0(1) C1(0) C0(0)) in bits 7 .. 2, bits 1-0 set
// P1(j) / P0(j): parity of the bytes whose index has bit j set / clear;
// C1(m) / C0(m): parity of the bits whose position has bit m set / clear.
//
//   Compute256(data, ecc3)            256 bytes in, 3 bytes out
//   ECC_Monahans_2_3BByte(sector, ecc) 512 bytes in, 6 out: per half h the
//        code of the half with the bytes of every pair exchanged, at 3h
#ifndef BBM_CODEC_COMPUTE256_H
#define BBM_CODEC_COMPUTE256_H

#include <cstdint>

#include "bbm/codec/HammingLayout.h"

namespace codec {
namespace hamming {

constexpr HammingLayout kCompute256 = {
    24,
    {LpClear(4), LpSet(4), LpClear(5), LpSet(5),  LpClear(6), LpSet(6),  LpClear(7), LpSet(7),
     LpClear(0), LpSet(0), LpClear(1), LpSet(1),  LpClear(2), LpSet(2),  LpClear(3), LpSet(3),
     Zero(),     Zero(),   Col(0x55),  Col(0xAA), Col(0x33),  Col(0xCC), Col(0x0F),  Col(0xF0)},
    HammingLayout::kAll};

}  // namespace hamming

void Compute256(const std::uint8_t* data, std::uint8_t* ecc3);
void ECC_Monahans_2_3BByte(const std::uint8_t* sector, std::uint8_t* ecc);

}  // namespace codec

#endif  // BBM_CODEC_COMPUTE256_H
