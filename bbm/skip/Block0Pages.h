// Shape of the skip schemes that leave a fixed set of pages of logical block
// 0 unprogrammed on every socket: plain skipping (own copy of the rule), the
// listed pages of block 0 handed out as null pointers to program and verify,
// and every page, those included, to a read.
#pragma once
#include <cstdint>

#include "bbm/core/SkipScheme.h"

struct Block0Pages {
  uint8_t count;
  uint8_t pages[8];
};

template <const bbmcore::SkipPolicy& S, const Block0Pages& P>
class SkipLeavingBlock0Pages : public bbmcore::SkipScheme<S> {
 public:
  using bbmcore::SkipScheme<S>::SkipScheme;
  using DATA_MODE_E = BadBlockMgr::DATA_MODE_E;

  void PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t** ptr, ImagePageInfo& ipi) override {
    BadBlockMgr::PageDataGet(blk, page, mode, ptr, ipi);
    mode = BadBlockMgr::DATA_MODE_SHARED;
    if (blk != 0 || !Left(page)) return;
    for (uint32_t i = 0; i < BadBlockMgr::MAX_SOCKET_NUM; ++i) ptr[i] = nullptr;
  }
  void PageDataGetRead(uint32_t blk, uint32_t page, uint8_t*& ptr, ImagePageInfo& ipi) override {
    BadBlockMgr::PageDataGetRead(blk, page, ptr, ipi);
  }

 private:
  static bool Left(uint32_t page) {
    for (uint8_t k = 0; k < P.count; ++k) {
      if (P.pages[k] == page) return true;
    }
    return false;
  }
};
