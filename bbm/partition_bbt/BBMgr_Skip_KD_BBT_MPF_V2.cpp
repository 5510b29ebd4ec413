// Scheme 272 "Skip KD BBT MPF V2": the KD partition model with each socket's
// headered bad-block table, BCH-18 sealed, in pages 0-1 and again 2-3 of its
// two highest good blocks, read back in place of the factory marks.
#include "bbm/partition_bbt/KdStBch18Bbt.h"

class BBMgr_Skip_KD_BBT_MPF_V2 : public KdStBch18Bbt<BBMgr_Skip_KD_BBT_MPF_V2> {
 public:
  static constexpr const char* kUnitFile = BBM_SRC_FILE("BBMgr_Skip_KD_BBT_MPF_V2");
  static constexpr const char* kDtorLine = "BBMgr_Skip_KD_BBT_MPF_V2: dtor\n";
  static constexpr bool kRepeatPages = true;

  using KdStBch18Bbt::KdStBch18Bbt;
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return New<BBMgr_Skip_KD_BBT_MPF_V2>(p); }
};

BBM_REGISTER_CLASS(272, "BBMgr_Skip_KD_BBT_MPF_V2", BBMgr_Skip_KD_BBT_MPF_V2)
