// Scheme 139 "Skip bad blocks MLC3": plain skipping; in program jobs a page
// whose image data is all 0xFF is left erased instead of programmed.
#pragma once
#include "bbm/core/SkipScheme.h"

inline constexpr bbmcore::SkipPolicy kSkipMLC3{BBM_SRC_FILE("BBMgr_Skip_MLC3"), "BBMgr_Skip_MLC3: dtor\n",
                                               bbmcore::kSkipAnyDut};

class BBMgr_Skip_MLC3 : public bbmcore::SkipScheme<kSkipMLC3> {
 public:
  explicit BBMgr_Skip_MLC3(const BB_SCHEME_PARAMS& p);
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return New<BBMgr_Skip_MLC3>(p); }
  ~BBMgr_Skip_MLC3() override;

  void PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t** ptr, ImagePageInfo& ipi) override;
  void PageDataGetRead(uint32_t blk, uint32_t page, uint8_t*& ptr, ImagePageInfo& ipi) override {
    BadBlockMgr::PageDataGetRead(blk, page, ptr, ipi);
  }

  uint8_t* m_pRefPage;  // an erased page, whole page (main + spare bytes)
};
