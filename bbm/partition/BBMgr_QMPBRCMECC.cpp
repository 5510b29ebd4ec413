// Scheme 231 "QMP with BRCM ECC": scheme 26 with debug lines of its own; it
// computes no ECC, whatever its name says.
#include "bbm/partition/BBMgr_QualcommMPF.h"
#include "platform/kernel.h"

class BBMgr_QMP_BRCM_ECC : public BBMgr_QualcommMPF {
 public:
  explicit BBMgr_QMP_BRCM_ECC(const BB_SCHEME_PARAMS& p) : BBMgr_QualcommMPF(p, BBM_SRC_FILE("BBMgr_QMPBRCMECC")) {
    platform::kernel::DebugPrintf("BBMgr_QMP_BRCM_ECC construct\n");
  }
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return New<BBMgr_QMP_BRCM_ECC>(p); }

  int Initialize() override {
    platform::kernel::DebugPrintf("BBMgr_QMP_BRCM_ECC Initialize()\n");
    return BBMgr_QualcommMPF::Initialize();
  }
  ~BBMgr_QMP_BRCM_ECC() override { platform::kernel::DebugPrintf("BBMgr_QMP_BRCM_ECC Destruct()\n"); }
};

BBM_REGISTER_CLASS(231, "BBMgr_QMPBRCMECC", BBMgr_QMP_BRCM_ECC)
