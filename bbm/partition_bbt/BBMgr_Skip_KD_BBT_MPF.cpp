// Scheme 244 "Skip_KD_BBT_MPF": the KD partition model with each partition's
// data run selected (the job's map overruled), and each socket's headered
// bad-block table (size word 0x200) in pages 0-1 of its two highest good
// blocks, the 2-byte code per 256 bytes in the spare when "Hardware ECC" is
// 0; no read-back.
#include "bbm/partition_bbt/KdTableBbt.h"

class BBMgr_KD_BBT_MPF : public KdTableBbt<BBMgr_KD_BBT_MPF> {
 public:
  static constexpr kdbbt::KdBbtPolicy kPolicy = [] {
    kdbbt::KdBbtPolicy p{};
    p.unitFile = BBM_SRC_FILE("BBMgr_Skip_KD_BBT_MPF");
    p.dtorLine = "BBMgr_KD_BBT_MPF: dtor\n";
    p.mpfPolicy = &mpf::kKdSelectPolicy;
    p.repeatPages = false;  // pages 2 on are the image's
    p.readBack = false;     // the factory marks
    p.headerZero = bbmformat::kHeaderedBbtHeaderBytes;
    p.fixedSize = true;  // size 0x200
    p.seal = kdbbt::Seal::kSpareCodes;
    return p;
  }();

  using KdTableBbt::KdTableBbt;
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return New<BBMgr_KD_BBT_MPF>(p); }
};

BBM_REGISTER_CLASS(244, "BBMgr_Skip_KD_BBT_MPF", BBMgr_KD_BBT_MPF)
