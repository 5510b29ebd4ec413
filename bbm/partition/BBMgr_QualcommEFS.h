// Scheme 9 "Qualcomm MSM6100 EFS style" and the base of scheme 56: the
// boot/code area from block 0, the image's file-system area from the device
// FS start on, a socket failed when its device FS start block is bad or the
// boot area's bad blocks do not fit into the padding.
#pragma once
#include "bbm/partition/BBMgr_Qualcomm.h"
#include "bbm/partition/EfsLayout.h"

class BBMgr_QualcommEFS : public BBMgr_Qualcomm, public efs::EfsMembers {
 public:
  explicit BBMgr_QualcommEFS(const BB_SCHEME_PARAMS& p, const char* unitFile = BBM_SRC_FILE("BBMgr_QualcommEFS"));
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return New<BBMgr_QualcommEFS>(p); }

  int Initialize() override;
  void BlockNumTranslate(uint32_t log, uint32_t* phys) override;
  using BBMgr_Qualcomm::BlockNumTranslate;
  bool BadBlocksReadNotify() override;
  int HasSpecialBBmark() override { return 0; }
  ~BBMgr_QualcommEFS() override;

  // Every socket's map from its bad-block list; true when the host answered
  // 0 to a socket whose file-system data would pass the device.
  bool MapBlocks();
};
