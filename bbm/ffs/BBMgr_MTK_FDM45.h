// Scheme 157 on the MediaTek file-trans core (bbm/ffs/MtkFileTrans.h).
#pragma once
#include "bbm/ffs/MtkFileTrans.h"

class BBMgr_MTK_FDM45 : public MtkFileTrans {
 public:
  static constexpr MtkFileTransPolicy kPolicy{true};
  explicit BBMgr_MTK_FDM45(const BB_SCHEME_PARAMS& p) : MtkFileTrans(p, BBM_SRC_FILE("BBMgr_MTK_FDM45"), kPolicy) {}
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return New<BBMgr_MTK_FDM45>(p); }
};
