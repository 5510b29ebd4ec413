#include "bbm/skip/BBMgr_SKIP_OMAP4TQ9100.h"

namespace {
const char* const kFile = BBM_SRC_FILE("BBMgr_SKIP_OMAP4TQ9100");
}

void BBMgr_SKIP_OMAP4TQ9100::BlockNumTranslate(uint32_t log, uint32_t* phys, uint32_t start) {
  bbmcore::SkipRuleTranslate(*this, bbmcore::kSkipPinned0, log, phys, start);
}

BBM_REGISTER_CLASS(228, "BBMgr_SKIP_OMAP4TQ9100", BBMgr_SKIP_OMAP4TQ9100)
