// Scheme 303 "Skip KD BBT MPF V2 2PBBT": as scheme 272 with the table in
// pages 0-1 of the table blocks only; their other pages carry the image.
#include "bbm/partition_bbt/KdStBch18Bbt.h"

class BBMgr_Skip_KD_BBT_MPF_V2_2PBBT : public KdStBch18Bbt<BBMgr_Skip_KD_BBT_MPF_V2_2PBBT> {
 public:
  static constexpr const char* kUnitFile = BBM_SRC_FILE("BBMgr_Skip_KD_BBT_MPF_V2_2PBBT");
  static constexpr const char* kDtorLine = "BBMgr_Skip_KD_BBT_MPF_V2_2PBBT: dtor\n";
  static constexpr bool kRepeatPages = false;

  using KdStBch18Bbt::KdStBch18Bbt;
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return New<BBMgr_Skip_KD_BBT_MPF_V2_2PBBT>(p); }
};

BBM_REGISTER_CLASS(303, "BBMgr_Skip_KD_BBT_MPF_V2_2PBBT", BBMgr_Skip_KD_BBT_MPF_V2_2PBBT)
