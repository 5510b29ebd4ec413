// Scheme 134 "Skip_MX31": Skip below the reserve, and the image's top four
// logical blocks on every socket's four highest good blocks, whose first
// eight pages carry the target's configuration image patched per socket
// (reserve pointer, bad-block count, region blocks) and re-sealed with the
// i.MX31 controller's Hamming code.
#pragma once
#include <cstdint>

#include "bbm/skip/ConfigImageSkip.h"

class BBMgr_Skip_MX31 : public ConfigImageSkip {
 public:
  static constexpr uint32_t kChunkBytes = 528;

  explicit BBMgr_Skip_MX31(const BB_SCHEME_PARAMS& p);
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return New<BBMgr_Skip_MX31>(p); }
  ~BBMgr_Skip_MX31() override;

  int Initialize() override;
  bool BadBlocksReadNotify() override;
};
