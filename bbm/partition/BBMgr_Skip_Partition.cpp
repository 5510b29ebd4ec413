// Scheme 66 "Skip with Partition style": up to 28 partitions given in pages
// ("SMP Partition Number", "SMP Partition N Start/End/Length"); every block
// outside the data runs, the reserves included, is left out of the program
// map, and the 64-code mark table comes from the mark settings.
#include "bbm/BBMgr_Skip.h"
#include "bbm/partition/MpfCore.h"
#include "platform/kernel.h"

class BBMgr_SkipMPF : public mpf::MpfScheme<BBMgr_SkipMPF, BBMgr_Skip>, public mpf::MpfPageMembers<28> {
 public:
  static constexpr const mpf::MpfPolicy& kMpfPolicy = mpf::kSmpPages;

  explicit BBMgr_SkipMPF(const BB_SCHEME_PARAMS& p) : MpfScheme(p, BBM_SRC_FILE("BBMgr_Skip_Partition")) {}
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return New<BBMgr_SkipMPF>(p); }

  int Initialize() override {
    BadBlockMgr::Initialize();
    mpf::SetUpPages(*this, kMpfPolicy, *this);
    mpf::BuildTrioTable(*this, m_pSpecialBBmark, 64);
    return 0;
  }
  ~BBMgr_SkipMPF() override {
    platform::kernel::DebugPrintf("BBMgr_SkipMPF: dtor\n");
    mpf::Release(*this, m_dwBlockMap, m_pSpecialBBmark);
  }
};

BBM_REGISTER_CLASS(66, "BBMgr_Skip_Partition", BBMgr_SkipMPF)
