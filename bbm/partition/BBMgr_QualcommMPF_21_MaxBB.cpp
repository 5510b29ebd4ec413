// Scheme 316 "QMP v2.1 with Max Bad Blocks": the version 2.1 partitions of
// scheme 115 with a maximum of bad blocks per partition ("QMP Partition N
// Attribute", required): a socket fails past it or past the reserve. Only
// sockets holding a part are mapped; the others have no block anywhere.
#include "bbm/partition/BBMgr_Qualcomm.h"
#include "bbm/partition/MpfCore.h"
#include "platform/kernel.h"

namespace {
constexpr mpf::MpfPolicy kMaxBB = [] {
  mpf::MpfPolicy policy = mpf::kV21Dut;
  policy.overflowText = "Not enough blocks in partition %d on Skt%d \n";
  return policy;
}();
}  // namespace

class BBMgr_QualcommMPF_21_MaxBB : public mpf::MpfScheme<BBMgr_QualcommMPF_21_MaxBB, BBMgr_Qualcomm>,
                                   public mpf::Mpf21Members {
 public:
  static constexpr const mpf::MpfPolicy& kMpfPolicy = kMaxBB;

  explicit BBMgr_QualcommMPF_21_MaxBB(const BB_SCHEME_PARAMS& p)
      : MpfScheme(p, BBM_SRC_FILE("BBMgr_QualcommMPF_21_MaxBB")) {
    m_bAttribute = true;
  }
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return New<BBMgr_QualcommMPF_21_MaxBB>(p); }

  int Initialize() override {
    BadBlockMgr::Initialize();
    mpf::SetUp21(*this, kMpfPolicy, *this);
    mpf::BuildPositionTable(*this, m_pSpecialBBmark);
    return 0;
  }
  ~BBMgr_QualcommMPF_21_MaxBB() override {
    platform::kernel::DebugPrintf("BBMgr_QualcommMPF_21_MaxBB: dtor\n");
    mpf::Release21(*this, *this);
  }

  mpf::PartitionView View() {
    mpf::PartitionView v = Mpf21Members::View();
    v.maxBad = m_pdwPartAttribute;  // m_pdwPartMaxBB
    v.maxBadAlso = true;
    v.activeOnly = true;
    return v;
  }
};

BBM_REGISTER_CLASS(316, "BBMgr_QualcommMPF_21_MaxBB", BBMgr_QualcommMPF_21_MaxBB)
