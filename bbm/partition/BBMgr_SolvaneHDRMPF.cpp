// Scheme 154 "Solvane Multiple Partition style": scheme 26's partitions with
// the mark trio for main areas of 512, 2048 and 4096 bytes only.
#include "bbm/partition/BBMgr_Qualcomm.h"
#include "bbm/partition/MpfCore.h"
#include "platform/kernel.h"

class BBMgr_SolvaneHDRMPF : public mpf::MpfScheme<BBMgr_SolvaneHDRMPF, BBMgr_Qualcomm>, public mpf::Mpf16Members {
 public:
  static constexpr const mpf::MpfPolicy& kMpfPolicy = mpf::kGapsSkt;

  explicit BBMgr_SolvaneHDRMPF(const BB_SCHEME_PARAMS& p) : MpfScheme(p, BBM_SRC_FILE("BBMgr_SolvaneHDRMPF")) {}
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return New<BBMgr_SolvaneHDRMPF>(p); }

  int Initialize() override {
    BadBlockMgr::Initialize();
    mpf::SetUp16(*this, kMpfPolicy, *this);
    mpf::BuildTrioTableForPages(*this, m_pSpecialBBmark, false);
    return 0;
  }
  ~BBMgr_SolvaneHDRMPF() override {
    platform::kernel::DebugPrintf("BBMgr_SolvaneHDRMPF: dtor\n");
    mpf::Release16(*this, *this);
  }
};

BBM_REGISTER_CLASS(154, "BBMgr_SolvaneHDRMPF", BBMgr_SolvaneHDRMPF)
