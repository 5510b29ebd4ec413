// Scheme 56 "Qualcomm MSM6280 EFS style": the layout of scheme 9, with every
// bad block of the part held against the padding wherever it lies, and no
// check of the device FS start block.
#include "bbm/partition/BBMgr_QualcommEFS.h"
#include "platform/kernel.h"

class BBMgr_Qualcomm6280EFS : public BBMgr_QualcommEFS {
 public:
  explicit BBMgr_Qualcomm6280EFS(const BB_SCHEME_PARAMS& p)
      : BBMgr_QualcommEFS(p, BBM_SRC_FILE("BBMgr_Qualcomm6280EFS")) {}
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return New<BBMgr_Qualcomm6280EFS>(p); }

  bool BadBlocksReadNotify() override {
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    bool stop = false;
    for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) {
      const uint32_t bad = BadList(i).size();
      if (bad <= m_dwEfsPadding) continue;
      if (FailSocket(i, 0, "Reserved block array too small, need:%d blocks on DUT%d \n", static_cast<int>(bad),
                     static_cast<int>(SocketNumChange(i + 1))) == 0) {
        stop = true;
      }
    }
    return stop || MapBlocks();
  }
  ~BBMgr_Qualcomm6280EFS() override { platform::kernel::DebugPrintf("BBMgr_Qualcomm6280EFS: dtor\n"); }
};

BBM_REGISTER_CLASS(56, "BBMgr_Qualcomm6280EFS", BBMgr_Qualcomm6280EFS)
