// Scheme 6 and the base of the multiple-partition family: exactly a
// BBMgr_Skip, so a derived scheme keeps the skip behaviour of every
// operation it does not override.
#pragma once
#include "bbm/BBMgr_Skip.h"

class BBMgr_Qualcomm : public BBMgr_Skip {
 public:
  explicit BBMgr_Qualcomm(const BB_SCHEME_PARAMS& p, const char* unitFile = BBM_SRC_FILE("BBMgr_Qualcomm"));
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return New<BBMgr_Qualcomm>(p); }

  int NewImageDataNotify() override;
  ~BBMgr_Qualcomm() override;
};
