// Hamming codes (and one CRC check area) of the reserved-area schemes' generated pages,
// each a HammingLayout (bbm/codec/HammingLayout.h) over one fold of its 512 bytes.
//
// Names: LP(2k) / LP(2k+1) parity of the bytes whose offset has bit k clear / set;
// CP0 .. CP5 column parities of bits {0,2,4,6} {1,3,5,7} {0,1,4,5} {2,3,6,7} {0-3} {4-7}
// (EccGen3's, bbm/BBMgr_ECC.h). a = 8 x byte offset + bit number is a data bit's
// address; "ak=1" is the parity of the bits whose address has bit k set. Bit 7 first:
//
//   XsrPiaGetECC      4 bytes: EccGen3's code complemented (EccGen_S), then C3 = 0xA0
//                     when the parity of all 4,096 bits is 1, 0xF0 when it is 0
//   AdiXsrGetECC      complemented: LP13 .. LP06 | CP3 CP2 CP1 CP0 LP17 LP16 LP15 LP14 |
//                     LP05 .. LP00 CP5 CP4
//   EccGenM16         256 16-bit words, word k = bytes 2k (high) and 2k+1; LP(2m) /
//                     LP(2m+1) over the words whose index has bit m clear / set,
//                     CP(2j) / CP(2j+1) over the word bits whose position has bit j
//                     clear / set; complemented: LP07 .. LP00 | LP15 .. LP08 | CP7 .. CP0
//   HiffsMakeECC      complemented, 8-bit device: a8=1 a8=0 a7=1 a7=0 a6=1 a6=0 a5=1
//                     a5=0 | a0 a11 a10 a9 (each =1 =0) | a4 a3 a2 a1 (each =1 =0); a
//                     16-bit device takes every address bit one higher, modulo 12
//   OrvCheckArea      16 bytes over Q, the sector with each 4-byte group reversed:
//                     00, three times the low byte of CRC-16/MCRF4XX of Q, three times
//                     the word (low byte first) whose bit n is an=1 and bit 16 + n
//                     an=0 (n = 0 .. 11, other bits 0), not complemented
//   ECC_Hamming_3BYTE not complemented, 8-bit device: a7=0 .. a0=0 | a7=1 .. a0=1 |
//                     a11=1 .. a8=1 a11=0 .. a8=0; on a 16-bit device the two a3 bits
//                     trade places (the 8-bit code of the sector with its bytes
//                     swapped in each 16-bit word)
//   MurovayCalculateECC  EccGen3's code complemented (EccGen_S)
#ifndef BBM_CODEC_RESERVEDAREAECC_H
#define BBM_CODEC_RESERVEDAREAECC_H

#include <cstdint>

#include "bbm/codec/HammingLayout.h"

namespace codec {
namespace hamming {

// "ak=value" as a fold parity: bits 0..2 of the address are the bit number (a column
// mask), bits 3 and up the byte offset (a line parity).
constexpr HammingBit AddrBit(int k, bool set) {
  return k < 3 ? Col(set ? (k == 0   ? 0xAA
                            : k == 1 ? 0xCC
                                     : 0xF0)
                         : (k == 0   ? 0x55
                            : k == 1 ? 0x33
                                     : 0x0F))
               : (set ? LpSet(k - 3) : LpClear(k - 3));
}

constexpr HammingLayout kAdiXsr = {24,
                                   {Lp(6),  Lp(7),  Lp(8),  Lp(9),  Lp(10), Lp(11), Lp(12), Lp(13),  //
                                    Lp(14), Lp(15), Lp(16), Lp(17), Cp(0),  Cp(1),  Cp(2),  Cp(3),   //
                                    Cp(4),  Cp(5),  Lp(0),  Lp(1),  Lp(2),  Lp(3),  Lp(4),  Lp(5)},
                                   HammingLayout::kAll};

// Word k's bit p is byte 2k + (p < 8) bit p mod 8: word index bit m is byte offset bit
// m + 1, and bit position bit 3 clear is byte offset bit 0 set.
constexpr HammingLayout kEccGenM16 = {24,
                                      {LpClear(1),        LpSet(1),         LpClear(2),        LpSet(2),
                                       LpClear(3),        LpSet(3),         LpClear(4),        LpSet(4),  //
                                       LpClear(5),        LpSet(5),         LpClear(6),        LpSet(6),
                                       LpClear(7),        LpSet(7),         LpClear(8),        LpSet(8),  //
                                       AddrBit(0, false), AddrBit(0, true), AddrBit(1, false), AddrBit(1, true),
                                       AddrBit(2, false), AddrBit(2, true), LpSet(0),          LpClear(0)},
                                      HammingLayout::kAll};

// shift 0 on an 8-bit device, 1 on a 16-bit device.
constexpr HammingLayout HiffsLayout(int shift) {
  constexpr int kPairs[12] = {5, 6, 7, 8, 9, 10, 11, 0, 1, 2, 3, 4};  // value bits 0-1, 2-3, ...
  HammingLayout l{24, {}, HammingLayout::kAll};
  for (int i = 0; i < 12; ++i) {
    const int k = (kPairs[i] + shift) % 12;
    l.bits[2 * i] = AddrBit(k, false);
    l.bits[2 * i + 1] = AddrBit(k, true);
  }
  return l;
}
constexpr HammingLayout kHiffs8 = HiffsLayout(0);
constexpr HammingLayout kHiffs16 = HiffsLayout(1);

constexpr HammingLayout OrvWordLayout() {
  HammingLayout l{28, {}, HammingLayout::kNone};
  for (int n = 0; n < 12; ++n) {
    l.bits[n] = AddrBit(n, true);
    l.bits[16 + n] = AddrBit(n, false);
  }
  for (int n = 12; n < 16; ++n) l.bits[n] = Zero();
  return l;
}
constexpr HammingLayout kOrvWord = OrvWordLayout();

constexpr HammingLayout BremmickLayout(bool wide) {
  HammingLayout l{24, {}, HammingLayout::kNone};
  for (int k = 0; k < 8; ++k) {
    const bool traded = wide && k == 3;
    l.bits[k] = AddrBit(k, traded);
    l.bits[8 + k] = AddrBit(k, !traded);
  }
  for (int k = 0; k < 4; ++k) {
    l.bits[16 + k] = AddrBit(8 + k, false);
    l.bits[20 + k] = AddrBit(8 + k, true);
  }
  return l;
}
constexpr HammingLayout kBremmick8 = BremmickLayout(false);
constexpr HammingLayout kBremmick16 = BremmickLayout(true);

}  // namespace hamming
}  // namespace codec

namespace ReservedAreaEcc {

constexpr int kSectorBytes = 512;
constexpr int kOrvCheckAreaBytes = 16;
constexpr int kBremmickSpareOffset = 40;

// data: 512 bytes; code: 4 bytes out.
void XsrPiaGetECC(const std::uint8_t* data, std::uint8_t* code);
// data: 512 bytes; code: 3 bytes out.
void AdiXsrGetECC(const std::uint8_t* data, std::uint8_t* code);
// sector: 512 bytes (256 big-endian words); code: 3 bytes out.
void EccGenM16(const std::uint8_t* sector, std::uint8_t* code);
// data: 512 bytes; devWordSize 1 or 2; code: 3 bytes out.
void HiffsMakeECC(const std::uint8_t* data, int devWordSize, std::uint8_t* code);

// Low byte of CRC-16/MCRF4XX and the Hamming word over q, the reordered 512 bytes.
std::uint8_t OrvCrcByte(const std::uint8_t* q);
std::uint32_t OrvEccWord(const std::uint8_t* q);
// sector: the 512 bytes as they stand in the page; area: 16 bytes out.
void OrvCheckArea(const std::uint8_t* sector, std::uint8_t* area);

// sector: 512 bytes; wide: a 16-bit device; code: 3 bytes out.
void ECC_Hamming_3BYTE(const std::uint8_t* sector, bool wide, std::uint8_t* code);
// Codes of every 512-byte sector of a table page into its spare from byte 40 on:
// 8-bit device e[0] e[1] e[2] per sector; 16-bit device, per pair of sectors,
// e0[1] e0[0] e1[0] e0[2] e1[2] e1[1]. Refused (false, nothing written) when the main
// area is not whole sectors (pairs of them on a 16-bit device) or the spare too short.
bool BremmickSectorCodes(const std::uint8_t* main, std::uint32_t mainBytes, std::uint8_t* spare,
                         std::uint32_t spareBytes, bool wide);

// data: 512 bytes; code: 3 bytes out.
void MurovayCalculateECC(const std::uint8_t* data, std::uint8_t* code);

}  // namespace ReservedAreaEcc

#endif  // BBM_CODEC_RESERVEDAREAECC_H
