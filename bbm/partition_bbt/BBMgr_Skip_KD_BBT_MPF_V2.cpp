// Scheme 272 "Skip KD BBT MPF V2": the KD partition model with each socket's
// headered bad-block table, BCH-18 sealed, in pages 0-1 and again 2-3 of its
// two highest good blocks, read back in place of the factory marks.
#include "bbm/partition_bbt/KdTableBbt.h"

class BBMgr_Skip_KD_BBT_MPF_V2 : public KdTableBbt<BBMgr_Skip_KD_BBT_MPF_V2> {
 public:
  static constexpr kdbbt::KdBbtPolicy kPolicy = [] {
    kdbbt::KdBbtPolicy p{};
    p.unitFile = BBM_SRC_FILE("BBMgr_Skip_KD_BBT_MPF_V2");
    p.dtorLine = "BBMgr_Skip_KD_BBT_MPF_V2: dtor\n";
    p.mpfPolicy = &mpf::kKdPolicy;
    p.repeatPages = true;  // pages 2-3 repeat the table
    p.readBack = true;
    p.headerZero = 64;
    p.fixedSize = false;  // size N / 4
    p.seal = kdbbt::Seal::kRawStBch18;
    return p;
  }();

  using KdTableBbt::KdTableBbt;
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return New<BBMgr_Skip_KD_BBT_MPF_V2>(p); }
};

BBM_REGISTER_CLASS(272, "BBMgr_Skip_KD_BBT_MPF_V2", BBMgr_Skip_KD_BBT_MPF_V2)
