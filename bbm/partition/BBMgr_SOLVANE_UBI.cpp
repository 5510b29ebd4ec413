// Scheme 250 "SOLVANE UBI Style": the image's own partition table places
// each partition on its first good blocks and pad blocks on the rest; blank
// UBI blocks and pads get an erase-counter header page stored with its words
// byte-reversed and sealed with the BrcmBch4 spare code.
#include "bbm/partition/BBMgr_Qualcomm.h"
#include "bbm/partition/UbiImageModel.h"
#include "platform/kernel.h"

namespace {
constexpr ubi::UbiModelConfig kSolvane{bbmformat::UbiWordOrder::kWordReversed,
                                       "Not enough blocks in partition %d on SKT %d \n"};
}  // namespace

class BBMgr_SOLVANEUBI : public BBMgr_Qualcomm, public ubi::UbiMembers {
 public:
  explicit BBMgr_SOLVANEUBI(const BB_SCHEME_PARAMS& p) : BBMgr_Qualcomm(p, BBM_SRC_FILE("BBMgr_SOLVANE_UBI")) {}
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return New<BBMgr_SOLVANEUBI>(p); }

  int Initialize() override {
    BadBlockMgr::Initialize();
    ubi::SetUp(*this, *this, kSolvane);
    return 0;
  }
  using BBMgr_Qualcomm::BlockNumTranslate;
  void BlockNumTranslate(uint32_t log, uint32_t* phys) override { ubi::Translate(*this, *this, log, phys); }
  uint32_t NumBlocksProgGet() override { return m_img_blocks; }
  void PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t** ptr, ImagePageInfo& ipi) override {
    BadBlockMgr::PageDataGet(blk, page, mode, ptr, ipi);
    ubi::PageData(*this, *this, kSolvane, blk, page, mode, ptr);
  }
  bool BadBlocksReadNotify() override {
    const bool stop = BadBlockMgr::BadBlocksReadNotify();
    if (!stop) MapBlocks();
    blankdatacheck = 0;
    currentblocknum = 0;
    return stop;
  }
  ~BBMgr_SOLVANEUBI() override {
    platform::kernel::DebugPrintf("BBMgr_SOLVANEUBI: dtor\n");
    ubi::Release(*this, *this);
  }

  void MapBlocks() { ubi::MapBlocks(*this, *this, kSolvane); }
};

BBM_REGISTER_CLASS(250, "BBMgr_SOLVANE_UBI", BBMgr_SOLVANEUBI)
