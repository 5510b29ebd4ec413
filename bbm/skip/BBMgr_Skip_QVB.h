// Scheme 84 "Skip with QVB": Skip below the image's last four logical blocks,
// which go to every socket's four highest good blocks; the first page of
// each of those carries the target's configuration page patched per socket
// as it is handed over (reserve pointer and rising region blocks moved past
// the socket's bad blocks, the last region's block moved down, the count)
// and re-sealed chunk by chunk with a 3-byte code over 256 16-bit words.
// 8-bit parts only.
#pragma once
#include <cstdint>

#include "bbm/core/SkipScheme.h"

inline constexpr bbmcore::SkipPolicy kSkipQVB{BBM_SRC_FILE("BBMgr_Skip_QVB"), "BBMgr_Skip_QVB: dtor\n",
                                              bbmcore::kSkipAnyDut};

class BBMgr_Skip_QVB : public bbmcore::SkipScheme<kSkipQVB> {
 public:
  static constexpr uint32_t kChunkBytes = 528;
  static constexpr uint32_t kMarkCodes = 56;
  static constexpr uint32_t kTopBlocks = 4;

  explicit BBMgr_Skip_QVB(const BB_SCHEME_PARAMS& p) : SkipScheme(p), m_pPage{} {}
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return New<BBMgr_Skip_QVB>(p); }
  ~BBMgr_Skip_QVB() override;

  int Initialize() override;
  using SkipScheme::BlockNumTranslate;
  void BlockNumTranslate(uint32_t log, uint32_t* phys, uint32_t start) override;
  // The four configuration blocks are not read back.
  uint32_t NumBlocksReadGet() override {
    const uint32_t p = NumBlocksProgGet();
    return p > kTopBlocks ? p - kTopBlocks : 0;
  }
  void PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t** ptr, ImagePageInfo& ipi) override;
  void PageDataGetRead(uint32_t blk, uint32_t page, uint8_t*& ptr, ImagePageInfo& ipi) override {
    BadBlockMgr::PageDataGetRead(blk, page, ptr, ipi);
  }
  int HasSpecialBBmark() override { return 1; }
  SpecialBBmark* GetSpecialBBmark() override { return m_pSpecialBBmark; }

  uint8_t* m_pPage[MAX_SOCKET_NUM];           // one full page each
  SpecialBBmark* m_pSpecialBBmark = nullptr;  // kMarkCodes entries, host memory

 private:
  // A block number of the image stepped up past DUT `dut`'s listed bad
  // blocks at or below it; values beyond the device are not block numbers
  // and stay as they are.
  uint32_t Up(uint32_t dut, uint32_t value) const;
  // Stepped down past those at or above it (kNoBlock when it runs below
  // block 0); values beyond the device stay as they are.
  uint32_t Down(uint32_t dut, uint32_t value) const;
};
