// Scheme 99 on the MediaTek file-trans core (bbm/ffs/MtkFileTrans.h).
#pragma once
#include "bbm/ffs/MtkFileTrans.h"

class BBMgr_MTK : public MtkFileTrans {
 public:
  static constexpr MtkFileTransPolicy kPolicy{false};
  explicit BBMgr_MTK(const BB_SCHEME_PARAMS& p) : MtkFileTrans(p, BBM_SRC_FILE("BBMgr_MTK"), kPolicy) {}
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return New<BBMgr_MTK>(p); }
};
