// Scheme 314 "Skip KD BBT MPF BCH8": the KD partition model alone; it
// computes no code and writes no table of its own.
#include "bbm/BBMgr_Skip.h"
#include "bbm/partition/KdPartitions.h"
#include "platform/kernel.h"

class BBMgr_Skip_KD_BBT_MPF_BCH8 : public mpf::MpfScheme<BBMgr_Skip_KD_BBT_MPF_BCH8, BBMgr_Skip>,
                                   public mpf::KdMembers {
 public:
  static constexpr const mpf::MpfPolicy& kMpfPolicy = mpf::kKdPolicy;

  explicit BBMgr_Skip_KD_BBT_MPF_BCH8(const BB_SCHEME_PARAMS& p)
      : MpfScheme(p, BBM_SRC_FILE("BBMgr_Skip_KD_BBT_MPF_BCH8")) {}
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return New<BBMgr_Skip_KD_BBT_MPF_BCH8>(p); }

  int Initialize() override {
    mpf::SetUpKd(*this, *this);
    return 0;
  }
  // The maps go back to the host with the object.
  ~BBMgr_Skip_KD_BBT_MPF_BCH8() override {
    platform::kernel::DebugPrintf("BBMgr_Skip_KD_BBT_MPF_BCH8: dtor\n");
    mpf::Release(*this, m_dwBlockMap, m_pSpecialBBmark);
  }
};

BBM_REGISTER_CLASS(314, "BBMgr_Skip_KD_BBT_MPF_BCH8", BBMgr_Skip_KD_BBT_MPF_BCH8)
