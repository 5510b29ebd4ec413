// Scheme 136 "Infinion Multiple Partitions style": the sixteen partitions of
// scheme 26 under the "IMP Partition N ..." keys, with fixed marks at spare
// items 0, 52 and 53 (x16: words 0, 26 and 27) on large-page parts only.
#include "bbm/partition/BBMgr_Qualcomm.h"
#include "bbm/partition/MpfCore.h"
#include "platform/kernel.h"

namespace {
constexpr mpf::MpfPolicy kInfinion = [] {
  mpf::MpfPolicy p{};
  p.keyPrefix = "IMP Partition %u";
  p.keys = &mpf::kImpKeys;
  return p;
}();
// 55 codes either way.
constexpr mpf::MarkList kMarksX8{55, 54, 3, {0, 52, 53}};
constexpr mpf::MarkList kMarksX16{55, 28, 3, {0, 26, 27}};
}  // namespace

class BBMgr_InfinionMPF : public mpf::MpfScheme<BBMgr_InfinionMPF, BBMgr_Qualcomm>, public mpf::Mpf16Members {
 public:
  static constexpr const mpf::MpfPolicy& kMpfPolicy = kInfinion;

  explicit BBMgr_InfinionMPF(const BB_SCHEME_PARAMS& p) : MpfScheme(p, BBM_SRC_FILE("BBMgr_InfinionMPF")) {}
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return New<BBMgr_InfinionMPF>(p); }

  int Initialize() override {
    BadBlockMgr::Initialize();
    mpf::SetUp16(*this, kMpfPolicy, *this);
    mpf::BuildListTable(*this, m_pSpecialBBmark, kMarksX8, kMarksX16);
    return 0;
  }
  int HasSpecialBBmark() override { return m_page_size > 512 ? 1 : 0; }
  ~BBMgr_InfinionMPF() override {
    platform::kernel::DebugPrintf("BBMgr_InfinionMPF: dtor\n");
    mpf::Release16(*this, *this);
  }
};

BBM_REGISTER_CLASS(136, "BBMgr_InfinionMPF", BBMgr_InfinionMPF)
