// Scheme 172 "XSR with ADI solution": scheme 77's pool (bbm/remap/
// BBMgr_GBBM2_PIA_RFS121.h) for systems whose boot code fills blocks 0 .. 7. The
// image lies block for block on the device: logical blocks 0 .. 7 skip bad blocks
// inside the boot area ("BootCode SizeBlock" of them are programmed), logical 8 ..
// RBA start - 1 are their own device blocks (bad ones replaced from the RBA), and
// the six system blocks follow at logical RBA start (= D, the RBA ending at the last
// block of a device the image covers). Boot-area bad blocks are in no map; the
// partition page has version 0x00010000, the locked header names LPCB#2, large map
// pages end in two empty-map sectors, and large spares carry the 3-byte ADI code.
#pragma once
#include "bbm/remap/BBMgr_GBBM2_PIA_RFS121.h"

class BBMgr_ADI_XSR : public BBMgr_GBBM2_PIA_RFS121 {
 public:
  static const PiaVariant kAdiVariant;
  explicit BBMgr_ADI_XSR(const BB_SCHEME_PARAMS& p) : BBMgr_GBBM2_PIA_RFS121(p, kAdiVariant) {}
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return New<BBMgr_ADI_XSR>(p); }

  int Initialize() override;
  void BlockNumTranslate(uint32_t log, uint32_t* phys) override;
  bool BadBlocksReadNotify() override;

  void GetECC(const uint8_t* data, uint8_t* code);

  uint32_t m_dwBootLoaderBlks = 0;
};
