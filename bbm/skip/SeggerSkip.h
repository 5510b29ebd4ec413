// Shape of the skip schemes for targets whose NAND storage layer keeps its
// own ECC: Skip's counts and rule (error 40 only for an active socket),
// four page buffers held from Initialize, and the on-chip ECC state 15 for
// every block the engine names but block 0 (the engine then leaves those
// blocks' spare out of the verify and the streamed path off).
#pragma once
#include <cstdint>

#include "bbm/BBMgr_Skip.h"

class SeggerSkip : public BBMgr_Skip {
 public:
  SeggerSkip(const BB_SCHEME_PARAMS& p, const char* unitFile, const char* dtor)
      : BBMgr_Skip(p, unitFile), m_dtor(dtor) {}
  ~SeggerSkip() override;

  int Initialize() override;
  using BBMgr_Skip::BlockNumTranslate;
  void BlockNumTranslate(uint32_t log, uint32_t* phys) override { BlockNumTranslate_Skip(log, phys, 0); }
  int QueryExpOnChipECCState(int flag) override { return flag != 0 ? 15 : 0; }
  void PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t** ptr, ImagePageInfo& ipi) override {
    BadBlockMgr::PageDataGet(blk, page, mode, ptr, ipi);
    mode = DATA_MODE_SHARED;
  }

  uint8_t* m_pPage[MAX_SOCKET_NUM] = {};  // one page each, preset 0xFF

 private:
  const char* m_dtor;
};
