// Scheme 310 "Skip with Segger StorageLayer": as id 317 on 2,048-byte pages,
// with the storage layer's three-byte ECC of each 256-byte main chunk placed
// into the spare of every page of block 0.
#pragma once
#include "bbm/skip/SeggerSkip.h"

class BBMgr_Segger_StorageLayer : public SeggerSkip {
 public:
  explicit BBMgr_Segger_StorageLayer(const BB_SCHEME_PARAMS& p)
      : SeggerSkip(p, BBM_SRC_FILE("BBMgr_Segger_StorageLayer"), "BBMgr_Segger_StorageLayer: dtor\n") {}
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return New<BBMgr_Segger_StorageLayer>(p); }

  int Initialize() override;
  void PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t** ptr, ImagePageInfo& ipi) override;
  // The image page with its chunks' ECC placed, handed out on all sockets.
  void CaculateEccAndStore(uint8_t** data);
};
