// Scheme 283 "Marvell Multiple Partition style": scheme 26's partitions
// under the "MMP Partition N Start/End/Length" keys, with a fixed mark table
// read from no setting: items 0 and 90 (words 0 and 45 on x16) prove a block
// good. The engine reads no item past the spare area, so on a 64-byte spare
// only item 0 counts. A host without memory for the table gets none.
#include "bbm/partition/BBMgr_Qualcomm.h"
#include "bbm/partition/MpfCore.h"
#include "platform/kernel.h"

namespace {
constexpr mpf::MpfPolicy kMarvellMpf = [] {
  mpf::MpfPolicy policy = mpf::kGapsSkt;
  policy.keyPrefix = "MMP Partition %u";
  policy.keys = &mpf::kMmpKeys;
  return policy;
}();
constexpr mpf::MarkList kX8{225, 224, 2, {0, 90}};
constexpr mpf::MarkList kX16{113, 112, 2, {0, 45}};
}  // namespace

class MarvellMPF : public mpf::MpfScheme<MarvellMPF, BBMgr_Qualcomm>, public mpf::Mpf16Members {
 public:
  static constexpr const mpf::MpfPolicy& kMpfPolicy = kMarvellMpf;

  explicit MarvellMPF(const BB_SCHEME_PARAMS& p) : MpfScheme(p, BBM_SRC_FILE("BBMgr_MarvellMPF")) {}
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return New<MarvellMPF>(p); }

  int Initialize() override {
    BadBlockMgr::Initialize();
    mpf::SetUp16(*this, kMpfPolicy, *this);
    mpf::BuildListTable(*this, m_pSpecialBBmark, kX8, kX16, true);
    return 0;
  }
  ~MarvellMPF() override {
    platform::kernel::DebugPrintf("MarvellMPF: dtor\n");
    mpf::Release16(*this, *this);
  }
};

BBM_REGISTER_CLASS(283, "BBMgr_MarvellMPF", MarvellMPF)
