// Must not compile: a scheme overriding one BlockNumTranslate of BBMgr_Skip
// hides the other, so calls through the scheme's type would miss its rule.
#include "bbm/BBMgr_Skip.h"

class BBMgr_HidesOne : public BBMgr_Skip {
 public:
  using BBMgr_Skip::BBMgr_Skip;
  void BlockNumTranslate(uint32_t log, uint32_t* phys, uint32_t start) override;
};
