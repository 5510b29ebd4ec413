// Scheme 334 "SKIP MPF OMAP V3": scheme 265's 256 partitions with an
// attribute per partition; blocks of an attribute-4 partition are the ones
// written with the part's on-chip ECC. No mark table.
#include "bbm/partition/BBMgr_Qualcomm.h"
#include "bbm/partition/MpfAttributes.h"
#include "platform/kernel.h"

namespace {
constexpr uint32_t kOnChipEcc = 4;
constexpr mpf::AttributeRule kAnyAttribute{1, nullptr, nullptr};
}  // namespace

class BBMgr_Skip_MPF_OMAP_V3 : public mpf::MpfScheme<BBMgr_Skip_MPF_OMAP_V3, BBMgr_Qualcomm>,
                               public mpf::MpfAttributeMembers {
 public:
  static constexpr const mpf::MpfPolicy& kMpfPolicy = mpf::kGapsSkt;

  explicit BBMgr_Skip_MPF_OMAP_V3(const BB_SCHEME_PARAMS& p) : MpfScheme(p, BBM_SRC_FILE("BBMgr_SKIP_MPF_OMAP_V3")) {}
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return New<BBMgr_Skip_MPF_OMAP_V3>(p); }

  int Initialize() override {
    mpf::SetUpAttributes(*this, kMpfPolicy, *this, kAnyAttribute);
    return 0;
  }
  int QueryExpOnChipECCState(int blk) override {
    return BlockAttribute(static_cast<uint32_t>(blk)) == kOnChipEcc ? 15 : 0;
  }
  ~BBMgr_Skip_MPF_OMAP_V3() override {
    platform::kernel::DebugPrintf("BBMgr_Skip_MPF_OMAP_V3: dtor\n");
    mpf::ReleaseAttributes(*this, *this);
  }
};

BBM_REGISTER_CLASS(334, "BBMgr_SKIP_MPF_OMAP_V3", BBMgr_Skip_MPF_OMAP_V3)
