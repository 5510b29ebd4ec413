// Named Hamming codes of the scheme units, each a HammingLayout (bbm/codec/HammingLayout.h)
// over one fold of its bytes. LP(2a) / LP(2a+1): parity of the bytes whose index has bit
// a clear / set; CP0 .. CP5: column parities {0,2,4,6} {1,3,5,7} {0,1,4,5} {2,3,6,7}
// {0-3} {4-7}; P1 = CP1, P1' = CP0, P2 = CP3, P2' = CP2, P4 = CP5, P4' = CP4,
// P(8*2^a) = LP(2a+1), P(8*2^a)' = LP(2a).
//
//   stm_ecc_gen            512 bytes -> 3 bytes, not inverted: LP7..LP0 (bit 7 first),
//                          LP15..LP8, CP5 CP4 CP3 CP2 CP1 CP0 LP17 LP16
//   stm_afm_lp1617         LP16 in bit 0, LP17 in bit 1 (from stm_ecc_gen's bytes)
//   ECC_Falkestra_3BYTE    inverted: NOT(LP15..LP8), NOT(LP7..LP0), NOT(CP5..CP0 LP17 LP16)
//   tools_calculate_ecc    0x00CCHHLL, not inverted: LL = LP0..LP7, HH bits 0-5 =
//                          LP8..LP13, CC bits 0-5 = CP0..CP5; up to 4 bytes only LP0..LP3
//   mphalnand_ECCCalculate 16 bits: bit 0 = x0^x1^x5^x6^x7, bit 1 = x1^x3^x4^x7,
//                          bit 2 = x0^x1^x2^x4^x6, bit 3 = x0^x2^x3^x5 (x = XOR of all
//                          bytes), bits 4.. = XOR of the indices of the odd bytes
//   Compute512_Xil         P128' P64' P32' P16' P8' P4' P2' P1' | P8 P4 P2 P1 P2048'
//                          P1024' P512' P256' | P2048 .. P16 (bit 7 first), inverted when
//                          the parity of all bits is 0
//   Compute512_MPC8313     P64 P64' P32 P32' P16 P16' P8 P8' | P1024 P1024' .. P128 P128' |
//                          P4 P4' P2 P2' P1 P1' P2048 P2048', always inverted
//   ImxNfcHammingEcc       (bbm/codec/ImxNfcHammingEcc.h) on kImxNfc512 and kImxNfc3
//   FS__ECC256_Calc        256 bytes -> s0 s1 s2, every bit complemented; with Pm / Pm' the
//                          parity of the data bits whose address 8 * byte + bit has bit m
//                          set / clear: s0 = P1024 P1024' P512 P512' P256 P256' P128 P128'
//                          (bits 10-7, bit 7 first), s1 = P64 P64' P32 P32' P16' P16 P8' P8,
//                          s2 = P4 P4' P2 P2' P1 P1' 1 1
//   SmartMediaEcc21        256 bytes -> c0 c1 c2, every bit complemented; A / B the XOR of
//                          the indexes / complemented indexes of the odd-parity bytes:
//                          c0 = A7 B7 A6 B6 A5 B5 A4 B4 (bit 7 first), c1 = A3 B3 .. A0 B0,
//                          c2 = CP5 CP4 CP3 CP2 CP1 CP0 1 1
//   NAND_m_Ecc1Calculate   256 bytes -> 16-bit Q, not inverted: bits 0-2 = CP1 CP3 CP5,
//                          bits 3-10 = LP1 LP3 .. LP15, bit 12 = CP0, bit 13 = CP2,
//                          bits 11 and 14 = 0, bit 15 = parity of bits 1-10 and 13
//   GetECCVal              512 bytes -> 4 bytes, not inverted: b0 = CP0 CP2 CP4 LP0 LP2 LP4
//                          LP6 LP8 (bit 0 first), b1 = LP10 LP12 LP14 LP16, b2 = CP1 CP3 CP5
//                          LP1 LP3 LP5 LP7 LP9, b3 = LP11 LP13 LP15 LP17 (bits 4-7 zero)
//   make_ecc_256_ECC2      256 bytes -> 3 bytes, every parity complemented: b0 = LP2 LP4 ..
//                          LP14 (bit 0 first), b1 = LP11 LP13 LP15 0 CP0 CP2 CP4 LP0, b2 = CP1
//                          CP3 CP5 LP1 LP3 LP5 LP7 LP9 (bit 7 of b0 zero)
//   make_ecc_8_ECC2        8 bytes -> 2 bytes, every parity complemented: b0 = CP0 CP2 CP4 LP0
//                          LP2 LP4, parity of all bits, 0; b1 = CP1 CP3 CP5 LP1 LP3 LP5 1 0
//   DclEccGenerate         up to 8,192 bytes -> 32 bits, every bit complemented: bits 0-5 =
//                          CP0..CP5, bit 6 + 2k = LP(2k), bit 7 + 2k = LP(2k+1), k = 0..12
//   NANDCalcSwEcc          512 bytes -> 24 bits, not inverted: bits 0-2 = CP1 CP3 CP5, bits
//                          3-11 = LP1 LP3 .. LP17, bits 12-14 = CP0 CP2 CP4, bits 15-23 =
//                          LP0 LP2 .. LP16
//   calculate_ecc1/2       256 bytes -> 16 bits each, not inverted: with the bit position
//                          p = 8 * byte + bit, bit k (k = 0..10) the parity of the bits whose
//                          p has bit k set (ecc1) / clear (ecc2): CP1 CP3 CP5 LP1 .. LP15 /
//                          CP0 CP2 CP4 LP0 .. LP14; bits 11-15 0
#ifndef BBM_CODEC_HAMMINGCODES_H
#define BBM_CODEC_HAMMINGCODES_H

#include <cstddef>
#include <cstdint>

#include "bbm/codec/HammingLayout.h"

namespace codec {
namespace hamming {

using L = HammingLayout;

constexpr L kStm = {24,
                    {Lp(0),  Lp(1),  Lp(2),  Lp(3),  Lp(4),  Lp(5),  Lp(6), Lp(7), Lp(8), Lp(9), Lp(10), Lp(11),
                     Lp(12), Lp(13), Lp(14), Lp(15), Lp(16), Lp(17), Cp(0), Cp(1), Cp(2), Cp(3), Cp(4),  Cp(5)},
                    L::kNone};

constexpr L kFalkestra = {24,
                          {Lp(8), Lp(9), Lp(10), Lp(11), Lp(12), Lp(13), Lp(14), Lp(15), Lp(0), Lp(1), Lp(2), Lp(3),
                           Lp(4), Lp(5), Lp(6),  Lp(7),  Lp(16), Lp(17), Cp(0),  Cp(1),  Cp(2), Cp(3), Cp(4), Cp(5)},
                          L::kAll};

constexpr L kCordawind4 = {
    24,
    {Lp(0),  Lp(1),  Lp(2),  Lp(3),  Zero(), Zero(), Zero(), Zero(), Zero(), Zero(), Zero(), Zero(),
     Zero(), Zero(), Zero(), Zero(), Cp(0),  Cp(1),  Cp(2),  Cp(3),  Cp(4),  Cp(5),  Zero(), Zero()},
    L::kNone};

constexpr L kCordawind128 = {24,
                             {Lp(0),  Lp(1),  Lp(2),  Lp(3),  Lp(4), Lp(5), Lp(6), Lp(7), Lp(8), Lp(9), Lp(10), Lp(11),
                              Lp(12), Lp(13), Zero(), Zero(), Cp(0), Cp(1), Cp(2), Cp(3), Cp(4), Cp(5), Zero(), Zero()},
                             L::kNone};

constexpr L kIcera = {16,
                      {Col(0xE3), Col(0x9A), Col(0x57), Col(0x2D), LpSet(0), LpSet(1), LpSet(2), LpSet(3), LpSet(4),
                       LpSet(5), LpSet(6), LpSet(7), LpSet(8), LpSet(9), LpSet(10), LpSet(11)},
                      L::kNone};

constexpr L kXilinx = {24,
                       {Cp(0),      Cp(2),      Cp(4),      LpClear(0), LpClear(1), LpClear(2), LpClear(3), LpClear(4),
                        LpClear(5), LpClear(6), LpClear(7), LpClear(8), Cp(1),      Cp(3),      Cp(5),      LpSet(0),
                        LpSet(1),   LpSet(2),   LpSet(3),   LpSet(4),   LpSet(5),   LpSet(6),   LpSet(7),   LpSet(8)},
                       L::kIfEven};

constexpr L kMpc8313 = {24,
                        {LpClear(0), LpSet(0), LpClear(1), LpSet(1), LpClear(2), LpSet(2), LpClear(3), LpSet(3),
                         LpClear(4), LpSet(4), LpClear(5), LpSet(5), LpClear(6), LpSet(6), LpClear(7), LpSet(7),
                         LpClear(8), LpSet(8), Cp(0),      Cp(1),    Cp(2),      Cp(3),    Cp(4),      Cp(5)},
                        L::kAll};

constexpr L kImxNfc512 = {24,
                          {LpClear(1), LpSet(1), LpClear(2), LpSet(2), LpClear(3), LpSet(3), LpClear(4), LpSet(4),
                           LpClear(5), LpSet(5), LpClear(6), LpSet(6), LpClear(7), LpSet(7), LpClear(8), LpSet(8),
                           Cp(0),      Cp(1),    Cp(2),      Cp(3),    Cp(4),      Cp(5),    LpClear(0), LpSet(0)},
                          L::kAll};

constexpr L kImxNfc3 = {
    10, {LpClear(1), LpSet(1), Cp(0), Cp(1), Cp(2), Cp(3), Cp(4), Cp(5), LpClear(0), LpSet(0)}, L::kAll};

constexpr L kEcc256 = {24,
                       {LpClear(4), LpSet(4),   LpClear(5), LpSet(5),   LpClear(6), LpSet(6), LpClear(7), LpSet(7),
                        LpSet(0),   LpClear(0), LpSet(1),   LpClear(1), LpClear(2), LpSet(2), LpClear(3), LpSet(3),
                        Zero(),     Zero(),     Cp(0),      Cp(1),      Cp(2),      Cp(3),    Cp(4),      Cp(5)},
                       L::kAll};

constexpr L kSmartMedia = {24,
                           {LpClear(4), LpSet(4), LpClear(5), LpSet(5), LpClear(6), LpSet(6), LpClear(7), LpSet(7),
                            LpClear(0), LpSet(0), LpClear(1), LpSet(1), LpClear(2), LpSet(2), LpClear(3), LpSet(3),
                            Zero(),     Zero(),   Cp(0),      Cp(1),    Cp(2),      Cp(3),    Cp(4),      Cp(5)},
                           L::kAll};

constexpr L kKdEcc1 = {16,
                       {Cp(1), Cp(3), Cp(5), LpSet(0), LpSet(1), LpSet(2), LpSet(3), LpSet(4), LpSet(5), LpSet(6),
                        LpSet(7), Zero(), Cp(0), Cp(2), Zero(), Zero()},
                       L::kNone};

constexpr L kDcl = {32,
                    {Cp(0),  Cp(1),  Cp(2),  Cp(3),  Cp(4),  Cp(5),  Lp(0),  Lp(1),  Lp(2),  Lp(3),  Lp(4),
                     Lp(5),  Lp(6),  Lp(7),  Lp(8),  Lp(9),  Lp(10), Lp(11), Lp(12), Lp(13), Lp(14), Lp(15),
                     Lp(16), Lp(17), Lp(18), Lp(19), Lp(20), Lp(21), Lp(22), Lp(23), Lp(24), Lp(25)},
                    L::kAll};

// The MediaTek loader's spare codes. A constant bit under a complement is given turned over.
constexpr L kMtkEccVal = {
    32,
    {Cp(0),      Cp(2),      Cp(4),      LpClear(0), LpClear(1), LpClear(2), LpClear(3), LpClear(4),
     LpClear(5), LpClear(6), LpClear(7), LpClear(8), Zero(),     Zero(),     Zero(),     Zero(),
     Cp(1),      Cp(3),      Cp(5),      LpSet(0),   LpSet(1),   LpSet(2),   LpSet(3),   LpSet(4),
     LpSet(5),   LpSet(6),   LpSet(7),   LpSet(8),   Zero(),     Zero(),     Zero(),     Zero()},
    L::kNone};

constexpr L kMtkEcc256 = {
    24,
    {LpClear(1), LpClear(2), LpClear(3), LpClear(4), LpClear(5), LpClear(6), LpClear(7), One(),
     LpSet(5),   LpSet(6),   LpSet(7),   One(),      Cp(0),      Cp(2),      Cp(4),      LpClear(0),
     Cp(1),      Cp(3),      Cp(5),      LpSet(0),   LpSet(1),   LpSet(2),   LpSet(3),   LpSet(4)},
    L::kAll};

constexpr L kMtkEcc8 = {16,
                        {Cp(0), Cp(2), Cp(4), LpClear(0), LpClear(1), LpClear(2), Col(0xFF), One(), Cp(1), Cp(3), Cp(5),
                         LpSet(0), LpSet(1), LpSet(2), Zero(), One()},
                        L::kAll};

constexpr L kBcmSw = {24,
                      {Cp(1),      Cp(3),      Cp(5),      LpSet(0),   LpSet(1),   LpSet(2),   LpSet(3),   LpSet(4),
                       LpSet(5),   LpSet(6),   LpSet(7),   LpSet(8),   Cp(0),      Cp(2),      Cp(4),      LpClear(0),
                       LpClear(1), LpClear(2), LpClear(3), LpClear(4), LpClear(5), LpClear(6), LpClear(7), LpClear(8)},
                      L::kNone};

constexpr L kYvd1 = {16,
                     {Cp(1), Cp(3), Cp(5), LpSet(0), LpSet(1), LpSet(2), LpSet(3), LpSet(4), LpSet(5), LpSet(6),
                      LpSet(7), Zero(), Zero(), Zero(), Zero(), Zero()},
                     L::kNone};

constexpr L kYvd2 = {16,
                     {Cp(0), Cp(2), Cp(4), LpClear(0), LpClear(1), LpClear(2), LpClear(3), LpClear(4), LpClear(5),
                      LpClear(6), LpClear(7), Zero(), Zero(), Zero(), Zero(), Zero()},
                     L::kNone};

}  // namespace hamming
}  // namespace codec

// data: 512 bytes; out: the 4-byte code.
void GetECCVal(const std::uint8_t* data, std::uint8_t* out);
// out: 3 bytes of the code of 256 data bytes.
void make_ecc_256_ECC2(std::uint8_t* out, const std::uint8_t* data);
// out: 2 bytes of the code of 8 data bytes.
void make_ecc_8_ECC2(std::uint8_t* out, const std::uint8_t* data);

// data: length bytes; out: one Q per 256 bytes, low byte first (2 bytes each).
void NAND_m_Ecc1Calculate(const std::uint8_t* data, std::uint8_t* out, std::uint32_t length);

// chunk: 256 bytes; code: s0, s1, s2 out. An all-0xFF or all-0x00 chunk gives FF FF FF.
void FS__ECC256_Calc(const std::uint8_t* chunk, std::uint8_t* code);
// chunk: 256 bytes; code: c0, c1, c2 out (a scheme stores them in its own order).
// All-0xFF and all-0x00 chunks give FF FF FF.
void SmartMediaEcc21(const std::uint8_t* chunk, std::uint8_t* code);
// chunk: 512 bytes; code: 3 bytes out.
void stm_ecc_gen(const std::uint8_t* chunk, std::uint8_t* code);
// code: the 3 bytes of stm_ecc_gen.
std::uint8_t stm_afm_lp1617(const std::uint8_t* code);
// data: length bytes; code: 3 bytes out.
void ECC_Falkestra_3BYTE(const std::uint8_t* data, int length, std::uint8_t* code);
std::uint32_t tools_calculate_ecc(const std::uint8_t* data, std::uint8_t length);
std::uint16_t mphalnand_ECCCalculate(const std::uint8_t* data, std::uint32_t length);
// Code of page bytes offset .. offset + 511 into code[0 .. 2].
void Compute512_Xil(const std::uint8_t* page, std::uint8_t* code, int offset);
// data: count bytes (at most 8,192).
std::uint32_t DclEccGenerate(const std::uint8_t* data, std::uint32_t count);
void Compute512_MPC8313(const std::uint8_t* page, std::uint8_t* code, int offset);
// data: len bytes (the index taken modulo 512).
std::uint32_t NANDCalcSwEcc(const std::uint8_t* data, std::uint32_t len);
// chunk: 256 bytes.
std::uint16_t calculate_ecc1(const std::uint8_t* chunk);
std::uint16_t calculate_ecc2(const std::uint8_t* chunk);

#endif  // BBM_CODEC_HAMMINGCODES_H
