// Scheme 311 "Skip BCH4": scheme 26's partitions without a mark table (the
// engine checks the factory marks its own way). It computes no code of its
// own: pages go to the part as the image holds them.
#include "bbm/partition/BBMgr_Qualcomm.h"
#include "bbm/partition/MpfCore.h"
#include "platform/kernel.h"

class BBMgr_Skip_BCH4 : public mpf::MpfScheme<BBMgr_Skip_BCH4, BBMgr_Qualcomm>, public mpf::Mpf16Members {
 public:
  static constexpr const mpf::MpfPolicy& kMpfPolicy = mpf::kGapsSkt;

  explicit BBMgr_Skip_BCH4(const BB_SCHEME_PARAMS& p) : MpfScheme(p, BBM_SRC_FILE("BBMgr_Skip_BCH4")) {}
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return New<BBMgr_Skip_BCH4>(p); }

  int Initialize() override {
    BadBlockMgr::Initialize();
    mpf::SetUp16(*this, kMpfPolicy, *this);
    return 0;
  }
  ~BBMgr_Skip_BCH4() override {
    platform::kernel::DebugPrintf("BBMgr_Skip_BCH4: dtor\n");
    mpf::Release16(*this, *this);
  }
};

BBM_REGISTER_CLASS(311, "BBMgr_Skip_BCH4", BBMgr_Skip_BCH4)
