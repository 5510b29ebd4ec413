// Shape of the zoned skip schemes: zones of 1,024 physical blocks holding
// 1,000 logical blocks each, a bad block shifting data only inside its own
// zone, and a per-zone limit of bad blocks checked at set-up.
#pragma once
#include <cstdint>

#include "bbm/core/SkipScheme.h"

struct ZonedSkipPolicy {
  const char* file;
  const char* dtor;
  bbmcore::ZoneLayout layout;
  uint32_t zoneLimit;  // most bad blocks a zone of a socket may hold
};

class ZonedSkip : public BadBlockMgr {
 public:
  ZonedSkip(const BB_SCHEME_PARAMS& p, const ZonedSkipPolicy& policy) : BadBlockMgr(p, policy.file), m_policy(policy) {}
  ~ZonedSkip() override;

  int Initialize() override;
  void BlockNumTranslate(uint32_t log, uint32_t* phys) override;
  uint32_t NumBlocksProgGet() override;
  uint32_t NumBlocksReadGet() override { return NumBlocksProgGet(); }
  bool BadBlocksReadNotify() override;

 protected:
  uint16_t m_zones = 0;

 private:
  const ZonedSkipPolicy& m_policy;
};
