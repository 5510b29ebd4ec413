// Scheme 185 on the MediaTek ZPH core (bbm/ffs/MtkZph.h).
#pragma once
#include "bbm/ffs/MtkZph.h"

class BBMgr_MTK_ZPH_V306 : public MtkZph {
 public:
  static constexpr MtkZphPolicy kPolicy{true};
  explicit BBMgr_MTK_ZPH_V306(const BB_SCHEME_PARAMS& p) : MtkZph(p, BBM_SRC_FILE("BBMgr_MTK_ZPH_V306"), kPolicy) {}
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return New<BBMgr_MTK_ZPH_V306>(p); }
  // The replacement records describe the current device set only.
  void NewDevicesNotify() override {
    MtkZph::NewDevicesNotify();
    NewDevicesNotifyRecords();
  }
};
