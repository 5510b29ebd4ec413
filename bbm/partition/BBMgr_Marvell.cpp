// Scheme 105 "Marvell File System": the sixteen partitions of scheme 26 with
// a fixed mark (spare items 0 and 5); a used partition 16 keeps its reserve
// in the program map, and only the blocks after its End are left out.
#include "bbm/partition/BBMgr_Qualcomm.h"
#include "bbm/partition/MpfCore.h"
#include "platform/kernel.h"

namespace {
constexpr mpf::MpfPolicy kMarvell = [] {
  mpf::MpfPolicy policy = mpf::kGapsDut;
  policy.tail = mpf::Tail::kAfterEnd;
  return policy;
}();
}  // namespace

class BBMgr_Marvell : public mpf::MpfScheme<BBMgr_Marvell, BBMgr_Qualcomm>, public mpf::Mpf16Members {
 public:
  static constexpr const mpf::MpfPolicy& kMpfPolicy = kMarvell;

  explicit BBMgr_Marvell(const BB_SCHEME_PARAMS& p) : MpfScheme(p, BBM_SRC_FILE("BBMgr_Marvell")) {}
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return New<BBMgr_Marvell>(p); }

  int Initialize() override {
    BadBlockMgr::Initialize();
    mpf::SetUp16(*this, kMpfPolicy, *this);
    mpf::BuildFixedTable(*this, m_pSpecialBBmark);
    return 0;
  }
  ~BBMgr_Marvell() override {
    platform::kernel::DebugPrintf("BBMgr_Marvell: dtor\n");
    mpf::Release16(*this, *this);
  }
};

BBM_REGISTER_CLASS(105, "BBMgr_Marvell", BBMgr_Marvell)
