// Scheme 254 "Skip with Check image ECC": Skip with logical block 0 pinned to
// physical block 0 on every socket; a bad block 0 fails no socket, and the
// engine erases through the scheme's translation.
#pragma once
#include "bbm/BBMgr_Skip.h"
#include "bbm/core/SkipScheme.h"

class BBMgr_Skip_with_Check_image_ECC : public BBMgr_Skip {
 public:
  explicit BBMgr_Skip_with_Check_image_ECC(const BB_SCHEME_PARAMS& p)
      : BBMgr_Skip(p, BBM_SRC_FILE("BBMgr_Skip_with_Check_image_ECC")) {}
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return New<BBMgr_Skip_with_Check_image_ECC>(p); }
  ~BBMgr_Skip_with_Check_image_ECC() override;

  using BBMgr_Skip::BlockNumTranslate;
  bool BadBlocksReadNotify() override;
  int NeedBBMStyleErase() override { return 1; }
  void BlockNumTranslate(uint32_t log, uint32_t* phys, uint32_t start) override;
};
