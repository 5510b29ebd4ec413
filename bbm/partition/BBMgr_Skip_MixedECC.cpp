// Scheme 259 "Skip with mixed ECC": scheme 26's partitions without a mark
// table; every block from partition 2's Start on is written with the part's
// on-chip ECC.
#include "bbm/partition/BBMgr_Qualcomm.h"
#include "bbm/partition/MpfCore.h"
#include "platform/kernel.h"

class BBMgr_Skip_MixedECC : public mpf::MpfScheme<BBMgr_Skip_MixedECC, BBMgr_Qualcomm>, public mpf::Mpf16Members {
 public:
  static constexpr const mpf::MpfPolicy& kMpfPolicy = mpf::kGapsSkt;

  explicit BBMgr_Skip_MixedECC(const BB_SCHEME_PARAMS& p) : MpfScheme(p, BBM_SRC_FILE("BBMgr_Skip_MixedECC")) {}
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return New<BBMgr_Skip_MixedECC>(p); }

  int Initialize() override {
    BadBlockMgr::Initialize();
    mpf::SetUp16(*this, kMpfPolicy, *this);
    return 0;
  }
  // An unused partition 2 (Start 0xFFFFFFFF) leaves every block without.
  int QueryExpOnChipECCState(int blk) override {
    return IsPartitionUsed(1) && static_cast<uint32_t>(blk) >= m_dwPartStart[1] ? 15 : 0;
  }
  ~BBMgr_Skip_MixedECC() override {
    platform::kernel::DebugPrintf("BBMgr_Skip_MixedECC: dtor\n");
    mpf::Release16(*this, *this);
  }
};

BBM_REGISTER_CLASS(259, "BBMgr_Skip_MixedECC", BBMgr_Skip_MixedECC)
