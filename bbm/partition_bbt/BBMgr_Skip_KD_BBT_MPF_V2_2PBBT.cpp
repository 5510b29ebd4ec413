// Scheme 303 "Skip KD BBT MPF V2 2PBBT": as scheme 272 with the table in
// pages 0-1 of the table blocks only; their other pages carry the image.
#include "bbm/partition_bbt/KdTableBbt.h"

class BBMgr_Skip_KD_BBT_MPF_V2_2PBBT : public KdTableBbt<BBMgr_Skip_KD_BBT_MPF_V2_2PBBT> {
 public:
  static constexpr kdbbt::KdBbtPolicy kPolicy = [] {
    kdbbt::KdBbtPolicy p{};
    p.unitFile = BBM_SRC_FILE("BBMgr_Skip_KD_BBT_MPF_V2_2PBBT");
    p.dtorLine = "BBMgr_Skip_KD_BBT_MPF_V2_2PBBT: dtor\n";
    p.mpfPolicy = &mpf::kKdPolicy;
    p.repeatPages = false;  // pages 2 on are the image's
    p.readBack = true;
    p.headerZero = 64;
    p.fixedSize = false;  // size N / 4
    p.seal = kdbbt::Seal::kRawStBch18;
    return p;
  }();

  using KdTableBbt::KdTableBbt;
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return New<BBMgr_Skip_KD_BBT_MPF_V2_2PBBT>(p); }
};

BBM_REGISTER_CLASS(303, "BBMgr_Skip_KD_BBT_MPF_V2_2PBBT", BBMgr_Skip_KD_BBT_MPF_V2_2PBBT)
