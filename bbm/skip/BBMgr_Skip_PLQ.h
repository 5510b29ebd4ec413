// Scheme 269 "Skip PLQ": plain Skip, with the controller's BCH-12 sector ECC
// recomputed for every non-blank page inside up to eight host-given regions
// (serial numbers and other per-part data the host patches into the image),
// just before the page is programmed.
#pragma once
#include <cstdint>

#include "bbm/BBMgr_Skip.h"

class BBMgr_Skip_PLQ : public BBMgr_Skip {
 public:
  static constexpr uint32_t kRegions = 8;
  static constexpr uint32_t kOff = 0xFFFFFFFFu;

  explicit BBMgr_Skip_PLQ(const BB_SCHEME_PARAMS& p);
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return New<BBMgr_Skip_PLQ>(p); }
  ~BBMgr_Skip_PLQ() override;

  int Initialize() override;
  void PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t** ptr, ImagePageInfo& ipi) override;

  // Every sector of a raw page: spare 0xFF, then the parity of its data.
  void SetSpareAreaValues(uint8_t* page);

  struct Region {
    uint32_t start;  // byte address in the image's main-area space
    uint32_t size;
    uint32_t startBlock, endBlock, startPage, endPage;  // all kOff: the region is off
  };
  Region m_region[kRegions];
  uint8_t* m_pWorkPage;
  uint8_t* m_pBlankPage;

 private:
  bool InRegion(const Region& r, uint32_t blk, uint32_t page) const;
  uint8_t* PageAlloc(uint16_t line);
};
