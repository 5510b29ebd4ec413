// The spare tag a BCM5892-class host's NAND driver finds the FlashFX header
// pages by, with the NANDCalcSwEcc codes of their main area (offsets are spare
// bytes in the target's byte order; bytes not listed keep their value):
//
//   main area   tag bytes                            tag block T   fixed tag code
//   512         0..3 = 42 64 D9 12, 4 = 0F           8 bytes       11, 12 = C2 C2
//   2,048       1 = 0F, 2..5 = 42 64 D9 12           32 bytes      44, 45 = C2 C2
//
//   chunk codes at s + 3c (c = 0 .. main / 512 - 1): the complemented bytes 0,
//     1, 2 of NANDCalcSwEcc(chunk c, 512)
//   computed tag code at u = s + 3 x chunks: the complement of bits 0-7 and of
//     bits 12-19 of NANDCalcSwEcc over the first T spare bytes (as they stand
//     after the tag and the chunk codes) followed by FF to 512 bytes
//
// The FlashFX Pro 3.3 form (kComputed) writes the tag bytes, the chunk codes
// and the computed tag code; the Tera form (kFixed) writes the tag bytes with
// the other two of the first six (spare 5 = FF on 512-byte pages, spare 0 = FF
// on 2,048-byte ones), the fixed tag code, then the chunk codes.
#pragma once
#include <cstdint>

namespace ffx {

enum class BcmTagCode : uint8_t { kComputed, kFixed };

// The tag block length T for a main area; 0 for one the tag has no form for.
uint32_t BcmTagBytes(uint32_t mainBytes);
// Spare bytes the stamp needs for codes from s: s + 3 x chunks (+ 2 computed).
uint64_t BcmStampEnd(uint32_t mainBytes, uint32_t s, BcmTagCode code);
// Stamps one page (main, then the spare) in the target's byte order. The
// caller has checked BcmTagBytes(mainBytes) != 0 and BcmStampEnd <= spare
// bytes (and, for kFixed, a spare of at least 46 or 13 bytes).
void BcmSpareTagPut(uint8_t* page, uint32_t mainBytes, uint32_t s, BcmTagCode code);

}  // namespace ffx
