// Scheme 182 "Tavicor R470 0.4": the version 2.1 partitions of scheme 115
// with partition 0 placed block for block (a bad block there has no block),
// block 7 required good on every socket that has partitions after
// partition 0, and the "BB Mark position" item unhalved on x16 parts.
#include "bbm/partition/BBMgr_Qualcomm.h"
#include "bbm/partition/MpfCore.h"
#include "frame/LM_Phapi.h"
#include "platform/kernel.h"

namespace {
constexpr mpf::MpfPolicy kR470 = [] {
  mpf::MpfPolicy p = mpf::kV21Dut;
  p.firstIdentity = true;  // partition 0 block for block
  // Held unsigned against the reserve: a Length above its partition would
  // wrap the reserve, so such a table is refused before anything is selected.
  p.overflow = mpf::Overflow::kUnsigned;
  return p;
}();

// Run after each used partition past partition 0, as the walk always did:
// the line for every such partition, the socket failed once.
void Block7Check(BadBlockMgr& s, uint32_t dut, uint32_t) {
  if (!s.IsListedBad(dut, 7)) return;
  s.EventLogF("Block#7 is bad on DUT%d \n", static_cast<int>(BadBlockMgr::SocketNumChange(dut + 1)));
  if ((::ActiveDUTMaskGet() & (1u << dut)) != 0) s.FailSocket(dut, 0, nullptr);
}
}  // namespace

class BBMgr_VT_R470_04 : public mpf::MpfScheme<BBMgr_VT_R470_04, BBMgr_Qualcomm>, public mpf::Mpf21Members {
 public:
  static constexpr const mpf::MpfPolicy& kMpfPolicy = kR470;

  explicit BBMgr_VT_R470_04(const BB_SCHEME_PARAMS& p) : MpfScheme(p, BBM_SRC_FILE("BBMgr_VT_R470_04")) {}
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return New<BBMgr_VT_R470_04>(p); }

  int Initialize() override {
    BadBlockMgr::Initialize();
    mpf::SetUp21(*this, kMpfPolicy, *this);
    mpf::BuildPositionTable(*this, m_pSpecialBBmark, false);
    return 0;
  }
  ~BBMgr_VT_R470_04() override {
    platform::kernel::DebugPrintf("BBMgr_VT_R470_04: dtor\n");
    mpf::Release21(*this, *this);
  }

  mpf::PartitionView View() {
    mpf::PartitionView v = Mpf21Members::View();
    v.partitionCheck = Block7Check;
    return v;
  }
};

BBM_REGISTER_CLASS(182, "BBMgr_VT_R470_04", BBMgr_VT_R470_04)
