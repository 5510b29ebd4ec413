// Scheme 101 "Skip with BB list": plain skipping; per socket, page 0 of
// logical block 0 carries the socket's bad-block count in byte 41 and page 1
// its bad blocks as 16-bit big-endian numbers.
#pragma once
#include "bbm/core/SkipScheme.h"

inline constexpr bbmcore::SkipPolicy kSkipBBList{BBM_SRC_FILE("BBMgr_Skip_BBList"), "BBMgr_Skip_BBL: dtor\n",
                                                 bbmcore::kSkipAnyDut};

class BBMgr_Skip_BBL : public bbmcore::SkipScheme<kSkipBBList> {
 public:
  explicit BBMgr_Skip_BBL(const BB_SCHEME_PARAMS& p);
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return New<BBMgr_Skip_BBL>(p); }
  ~BBMgr_Skip_BBL() override;

  int Initialize() override;
  void PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t** ptr, ImagePageInfo& ipi) override;
  void PageDataGetRead(uint32_t blk, uint32_t page, uint8_t*& ptr, ImagePageInfo& ipi) override {
    BadBlockMgr::PageDataGetRead(blk, page, ptr, ipi);
  }

  uint8_t* m_pPage0[MAX_SOCKET_NUM] = {};  // the image's page 0, copied once
  uint8_t* m_pPage1[MAX_SOCKET_NUM] = {};  // the list page
};
