// Scheme 190 "Varnel Multiple Partition style": the sixteen partitions of
// scheme 26 with a 64-code mark table whatever the spare size.
#include "bbm/partition/BBMgr_Qualcomm.h"
#include "bbm/partition/MpfCore.h"
#include "platform/kernel.h"

class BBMgr_VarnelMPF : public mpf::MpfScheme<BBMgr_VarnelMPF, BBMgr_Qualcomm>, public mpf::Mpf16Members {
 public:
  static constexpr const mpf::MpfPolicy& kMpfPolicy = mpf::kGapsDut;

  explicit BBMgr_VarnelMPF(const BB_SCHEME_PARAMS& p) : MpfScheme(p, BBM_SRC_FILE("BBMgr_VarnelMPF")) {}
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return New<BBMgr_VarnelMPF>(p); }

  int Initialize() override {
    BadBlockMgr::Initialize();
    mpf::SetUp16(*this, kMpfPolicy, *this);
    mpf::BuildTrioTable(*this, m_pSpecialBBmark, 64);
    return 0;
  }
  ~BBMgr_VarnelMPF() override {
    platform::kernel::DebugPrintf("BBMgr_VarnelMPF: dtor\n");
    mpf::Release16(*this, *this);
  }
};

BBM_REGISTER_CLASS(190, "BBMgr_VarnelMPF", BBMgr_VarnelMPF)
