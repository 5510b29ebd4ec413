// Scheme 265 "BBM_Carreth": scheme 26's partitions widened to 256, with
// formatted keys ("QMP Partition 1 Start" ... "QMP Partition 256 Length"),
// the arrays in the object and the mark trio for main areas of 512, 2048
// and 4096 bytes.
#include "bbm/partition/BBMgr_Qualcomm.h"
#include "bbm/partition/MpfCore.h"
#include "platform/kernel.h"

class BBMgr_Carreth : public mpf::MpfScheme<BBMgr_Carreth, BBMgr_Qualcomm>, public mpf::MpfArrays<256> {
 public:
  static constexpr const mpf::MpfPolicy& kMpfPolicy = mpf::kGapsSkt;

  explicit BBMgr_Carreth(const BB_SCHEME_PARAMS& p) : MpfScheme(p, BBM_SRC_FILE("BBMgr_Carreth")) {}
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return New<BBMgr_Carreth>(p); }

  int Initialize() override {
    BadBlockMgr::Initialize();
    mpf::SetUpTable(*this, kMpfPolicy, View(), m_dwPartGap);
    mpf::BuildTrioTableForPages(*this, m_pSpecialBBmark, false);
    return 0;
  }
  ~BBMgr_Carreth() override {
    platform::kernel::DebugPrintf("BBMgr_Carreth: dtor\n");
    mpf::Release(*this, m_dwBlockMap, m_pSpecialBBmark);
  }
};

BBM_REGISTER_CLASS(265, "BBMgr_Carreth", BBMgr_Carreth)
