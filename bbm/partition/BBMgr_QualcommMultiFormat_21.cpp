// Scheme 306 "Qualcomm Multi PartFormat 2.1": the version 2.1 partitions of
// scheme 115 with the data offset counted one block shorter (image block
// Start + offset - 1 holds a partition's first data block), bit 31 of each
// Length ignored, and the count, offset and Lengths echoed to the event log.
#include "bbm/partition/BBMgr_Qualcomm.h"
#include "bbm/partition/MpfCore.h"
#include "platform/kernel.h"

namespace {
constexpr mpf::MpfPolicy kMultiFormat = [] {
  mpf::MpfPolicy policy = mpf::kV21Dut;
  policy.multiFormat21 = true;
  return policy;
}();
}  // namespace

class BBMgr_QualcommMultiFormat_21 : public mpf::MpfScheme<BBMgr_QualcommMultiFormat_21, BBMgr_Qualcomm>,
                                     public mpf::Mpf21Members {
 public:
  static constexpr const mpf::MpfPolicy& kMpfPolicy = kMultiFormat;

  explicit BBMgr_QualcommMultiFormat_21(const BB_SCHEME_PARAMS& p)
      : MpfScheme(p, BBM_SRC_FILE("BBMgr_QualcommMultiFormat_21")) {}
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return New<BBMgr_QualcommMultiFormat_21>(p); }

  int Initialize() override {
    BadBlockMgr::Initialize();
    mpf::SetUp21(*this, kMpfPolicy, *this);
    mpf::BuildPositionTable(*this, m_pSpecialBBmark);
    return 0;
  }
  ~BBMgr_QualcommMultiFormat_21() override {
    platform::kernel::DebugPrintf("BBMgr_QualcommMultiFormat_21: dtor\n");
    mpf::Release21(*this, *this);
  }
};

BBM_REGISTER_CLASS(306, "BBMgr_QualcommMultiFormat_21", BBMgr_QualcommMultiFormat_21)
