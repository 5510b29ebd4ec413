// Scheme 149 "Skip with Partition style": the page-given partitions of
// scheme 66, at most sixteen, with partition 1's reserve left in the program
// map and the engine's own bad-block marks.
#include "bbm/BBMgr_Skip.h"
#include "bbm/partition/MpfCore.h"
#include "platform/kernel.h"

namespace {
// Partition 1's reserve is programmed too.
constexpr mpf::MpfPolicy FirstReserveKept(mpf::MpfPolicy policy) {
  policy.keepFirstReserve = true;
  return policy;
}
constexpr mpf::MpfPolicy kNoOmap = FirstReserveKept(mpf::kSmpPages);
}  // namespace

class BBMgr_SkipMPF_No_OMAP : public mpf::MpfScheme<BBMgr_SkipMPF_No_OMAP, BBMgr_Skip>, public mpf::MpfPageMembers<16> {
 public:
  static constexpr const mpf::MpfPolicy& kMpfPolicy = kNoOmap;

  explicit BBMgr_SkipMPF_No_OMAP(const BB_SCHEME_PARAMS& p)
      : MpfScheme(p, BBM_SRC_FILE("BBMgr_Skip_Partition_NO_OMAP_boot")) {}
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return New<BBMgr_SkipMPF_No_OMAP>(p); }

  int Initialize() override {
    BadBlockMgr::Initialize();
    mpf::SetUpPages(*this, kMpfPolicy, *this);
    return 0;
  }
  int HasSpecialBBmark() override { return 0; }
  ~BBMgr_SkipMPF_No_OMAP() override {
    platform::kernel::DebugPrintf("BBMgr_SkipMPF_No_OMAP: dtor\n");
    mpf::Release(*this, m_dwBlockMap, m_pSpecialBBmark);
  }
};

BBM_REGISTER_CLASS(149, "BBMgr_Skip_Partition_NO_OMAP_boot", BBMgr_SkipMPF_No_OMAP)
