// Scheme 295 "Skip With 3ByteSAMECC": scheme 154 with formatted keys and no
// key tables. It computes no code of its own: pages go to the part as the
// image holds them.
#include "bbm/partition/BBMgr_Qualcomm.h"
#include "bbm/partition/MpfCore.h"
#include "platform/kernel.h"

class BBMgr_Skip_With_3ByteSAMECC : public mpf::MpfScheme<BBMgr_Skip_With_3ByteSAMECC, BBMgr_Qualcomm>,
                                    public mpf::MpfArrays<16> {
 public:
  static constexpr const mpf::MpfPolicy& kMpfPolicy = mpf::kGapsSkt;

  explicit BBMgr_Skip_With_3ByteSAMECC(const BB_SCHEME_PARAMS& p)
      : MpfScheme(p, BBM_SRC_FILE("BBMgr_Skip_With_3ByteSAMECC")) {}
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return New<BBMgr_Skip_With_3ByteSAMECC>(p); }

  int Initialize() override {
    BadBlockMgr::Initialize();
    mpf::SetUpTable(*this, kMpfPolicy, View(), m_dwPartGap);
    mpf::BuildTrioTableForPages(*this, m_pSpecialBBmark, false);
    return 0;
  }
  ~BBMgr_Skip_With_3ByteSAMECC() override {
    platform::kernel::DebugPrintf("BBMgr_Skip_With_3ByteSAMECC: dtor\n");
    mpf::Release(*this, m_dwBlockMap, m_pSpecialBBmark);
  }
};

BBM_REGISTER_CLASS(295, "BBMgr_Skip_With_3ByteSAMECC", BBMgr_Skip_With_3ByteSAMECC)
