// Scheme 327 "Skip MPF unlimit BLK": scheme 26's partitions and mark trio
// (main areas of 512 to 8192 bytes) in a class of its own.
#include "bbm/partition/BBMgr_Qualcomm.h"
#include "bbm/partition/MpfCore.h"
#include "platform/kernel.h"

class BBMgr_SkipMPFUnLimitBLK : public mpf::MpfScheme<BBMgr_SkipMPFUnLimitBLK, BBMgr_Qualcomm>,
                                public mpf::Mpf16Members {
 public:
  static constexpr const mpf::MpfPolicy& kMpfPolicy = mpf::kGapsSkt;

  explicit BBMgr_SkipMPFUnLimitBLK(const BB_SCHEME_PARAMS& p)
      : MpfScheme(p, BBM_SRC_FILE("BBMgr_SkipMPF_UnlimitBLK")) {}
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return New<BBMgr_SkipMPFUnLimitBLK>(p); }

  int Initialize() override {
    BadBlockMgr::Initialize();
    mpf::SetUp16(*this, kMpfPolicy, *this);
    mpf::BuildTrioTableForPages(*this, m_pSpecialBBmark, true);
    return 0;
  }
  ~BBMgr_SkipMPFUnLimitBLK() override {
    platform::kernel::DebugPrintf("BBMgr_SkipMPFUnLimitBLK: dtor\n");
    mpf::Release16(*this, *this);
  }
};

BBM_REGISTER_CLASS(327, "BBMgr_SkipMPF_UnlimitBLK", BBMgr_SkipMPFUnLimitBLK)
