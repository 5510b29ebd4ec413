// Scheme 262 "Samsung GBBM2 XSR": scheme 77's pool and partition settings (bbm/remap/
// BBMgr_GBBM2_PIA_RFS121.h) with the three version 2 system blocks, logical D
// (UPCB#1), D + 1 (UPCB#2), D + 2 (LPCB), which read jobs leave out. The locked header
// names the LPCB itself, the locked map starts fe fc 00 00, the partition page is
// "PARTI" on a main area of 0x00, and large spares carry no code.
//
// System pages, 512 words x8: UPCB#1 pages 0-1 unlocked header, 4.. unlocked map;
// LPCB pages 0-1 locked header, 2-3 partition page, 4.. locked map; the rest 0xFF.
// 512 words x16: as scheme 77's. 1,024 words x16: UPCB#1 page 0 [header, header,
// marker, marker] (a marker sector: 0xFF with 01 F8 00 00 at bytes 4..7, its spare
// segment 0xFF with 0xFE at byte 4), page 1 [map, map, map header only x 2]; LPCB
// page 0 [header, header, partition page x 2], page 1 as UPCB#1's with the locked
// map. Every sector handed over on those pages carries the code of its 256
// big-endian 16-bit words at bytes 8..11 of its spare segment as C1 C0 FF C2.
// 2,048 and 256 words: 552 "Under development." at the first system page.
#pragma once
#include "bbm/remap/BBMgr_GBBM2_PIA_RFS121.h"

class BBMgr_Samsung_GBBM2_XSR : public BBMgr_GBBM2_PIA_RFS121 {
 public:
  static const PiaVariant kXsrVariant;
  explicit BBMgr_Samsung_GBBM2_XSR(const BB_SCHEME_PARAMS& p) : BBMgr_GBBM2_PIA_RFS121(p, kXsrVariant) {}
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return New<BBMgr_Samsung_GBBM2_XSR>(p); }
};
