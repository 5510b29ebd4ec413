// Scheme 215 "Skip with Partition V21 style": the page-given partitions of
// scheme 66 with a special range of blocks ("SWP: Special Range Start
// Block", "... End Block") placed two at a time on two consecutive good
// blocks; a pair with a bad block is passed as a whole.
#include "bbm/BBMgr_Skip.h"
#include "bbm/partition/MpfCore.h"
#include "platform/kernel.h"

class BBMgr_SkipMPF_V21 : public mpf::MpfScheme<BBMgr_SkipMPF_V21, BBMgr_Skip>, public mpf::MpfPageMembers<28> {
 public:
  static constexpr const mpf::MpfPolicy& kMpfPolicy = mpf::kSmpPages;

  explicit BBMgr_SkipMPF_V21(const BB_SCHEME_PARAMS& p) : MpfScheme(p, BBM_SRC_FILE("BBMgr_Skip_Partition_V21")) {}
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return New<BBMgr_SkipMPF_V21>(p); }

  int Initialize() override {
    BadBlockMgr::Initialize();
    uint32_t v = 0;
    if (m_flashapi_p->SFValueGet("SWP: Special Range Start Block", &v)) m_dwSpecialStart = v;
    if (m_flashapi_p->SFValueGet("SWP: Special Range End Block", &v)) m_dwSpecialEnd = v;
    if (((m_dwSpecialEnd - m_dwSpecialStart + 1) & 1u) != 0) {
      ErrorF(TC_JOB_SETUP, __LINE__, "The special Range must have even number of blocks!");
    }
    mpf::SetUpPages(*this, kMpfPolicy, *this);
    mpf::BuildTrioTable(*this, m_pSpecialBBmark, 64);
    return 0;
  }
  ~BBMgr_SkipMPF_V21() override {
    platform::kernel::DebugPrintf("BBMgr_SkipMPF_V21: dtor\n");
    mpf::Release(*this, m_dwBlockMap, m_pSpecialBBmark);
  }

  mpf::PartitionView View() {
    mpf::PartitionView v = MpfArrays::View();
    v.pairStart = m_dwSpecialStart;
    v.pairEnd = m_dwSpecialEnd;
    return v;
  }

  uint32_t m_dwSpecialStart = 509;
  uint32_t m_dwSpecialEnd = 3708;
};

BBM_REGISTER_CLASS(215, "BBMgr_Skip_Partition_V21", BBMgr_SkipMPF_V21)
