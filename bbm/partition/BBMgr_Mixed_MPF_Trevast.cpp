// Scheme 339 "BBM Mixed MPF Trevast": scheme 265's 256 partitions with an
// attribute per partition that says how it meets bad blocks: 2 (SKIP, the
// default) skips them inside the partition, 1 (IGNORE) keeps every block in
// place and leaves a bad block unprogrammed on that socket only (the blank
// check passes it over there too). No mark table.
#include "bbm/partition/BBMgr_Qualcomm.h"
#include "bbm/partition/MpfAttributes.h"
#include "platform/kernel.h"

namespace {
constexpr uint32_t kIgnore = 1;
constexpr uint32_t kSkip = 2;
constexpr mpf::AttributeRule kIgnoreOrSkip{kSkip,
                                           [](uint32_t a) { return a == kIgnore || a == kSkip || a == mpf::kUnused; },
                                           "Bad Block Handling Type is not Supported, only support IGNORE, SKIP.\n"};
bool IgnoreInPlace(const mpf::PartitionView& v, uint32_t n) { return v.attribute[n] == kIgnore; }
}  // namespace

class BBMgr_Mixed_MPF_Trevast : public mpf::MpfScheme<BBMgr_Mixed_MPF_Trevast, BBMgr_Qualcomm>,
                                public mpf::MpfAttributeMembers {
 public:
  static constexpr const mpf::MpfPolicy& kMpfPolicy = mpf::kGapsSkt;

  explicit BBMgr_Mixed_MPF_Trevast(const BB_SCHEME_PARAMS& p) : MpfScheme(p, BBM_SRC_FILE("BBMgr_Mixed_MPF_Trevast")) {}
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return New<BBMgr_Mixed_MPF_Trevast>(p); }

  int Initialize() override {
    mpf::SetUpAttributes(*this, kMpfPolicy, *this, kIgnoreOrSkip);
    return 0;
  }
  // The blank check asks for each block's page 0: a socket without a block
  // there gets a null page and is passed over.
  int BBMDisturbBlankCheck() override { return 1; }
  ~BBMgr_Mixed_MPF_Trevast() override {
    platform::kernel::DebugPrintf("BBMgr_Mixed_MPF_Trevast: dtor\n");
    mpf::ReleaseAttributes(*this, *this);
  }

  mpf::PartitionView View() {
    mpf::PartitionView v = MpfAttributeMembers::View();
    v.inPlace = IgnoreInPlace;
    return v;
  }
};

BBM_REGISTER_CLASS(339, "BBMgr_Mixed_MPF_Trevast", BBMgr_Mixed_MPF_Trevast)
