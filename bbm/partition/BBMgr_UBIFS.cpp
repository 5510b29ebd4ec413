// Scheme 282 "UBIFS Multiple Partition Style": the UBI image-table model with
// the header pages copied from the image's block 0 and put on page 0 of
// every pad block, and logical block 0 carrying the last pad when the pads
// run one block past the image.
#include "bbm/partition/BBMgr_Qualcomm.h"
#include "bbm/partition/UbiImageModel.h"
#include "platform/kernel.h"

namespace {
constexpr ubi::UbiModelConfig kUbifs{
    bbmformat::UbiWordOrder::kBigEndian,
    "Not enough blocks in partition %d on SKT %d \n",
    true,   // header pages from the image
    0,      // at the page size
    false,  // data blocks as the image holds them
    false,  // a header on every pad
    true,   // logical block 0 may carry a pad
    false,
};
}  // namespace

class BBMgr_UBIFSMPF : public BBMgr_Qualcomm, public ubi::UbiMembers {
 public:
  explicit BBMgr_UBIFSMPF(const BB_SCHEME_PARAMS& p) : BBMgr_Qualcomm(p, BBM_SRC_FILE("BBMgr_UBIFS")) {}
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return New<BBMgr_UBIFSMPF>(p); }

  int Initialize() override {
    platform::kernel::DebugPrintf("BBMgr_UBIFSMPF::Initialize\n");
    BadBlockMgr::Initialize();
    ubi::SetUp(*this, *this, kUbifs);
    platform::kernel::DebugPrintf("UBI Loading complete\n");
    return 0;
  }
  using BBMgr_Qualcomm::BlockNumTranslate;
  void BlockNumTranslate(uint32_t log, uint32_t* phys) override { ubi::Translate(*this, *this, log, phys); }
  uint32_t NumBlocksProgGet() override { return m_img_blocks; }
  void PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t** ptr, ImagePageInfo& ipi) override {
    BadBlockMgr::PageDataGet(blk, page, mode, ptr, ipi);
    ubi::PageData(*this, *this, kUbifs, blk, page, mode, ptr);
  }
  bool BadBlocksReadNotify() override {
    platform::kernel::DebugPrintf("BBMgr_UBIFSMPF::BadBlocksReadNotify\n");
    const bool stop = BadBlockMgr::BadBlocksReadNotify();
    if (!stop) MapBlocks();
    return stop;
  }
  ~BBMgr_UBIFSMPF() override {
    platform::kernel::DebugPrintf("BBMgr_UBIFSMPF: dtor\n");
    ubi::Release(*this, *this);
  }

  void MapBlocks() { ubi::MapBlocks(*this, *this, kUbifs); }

  uint32_t m_hdr_blocks = 1;
};

BBM_REGISTER_CLASS(282, "BBMgr_UBIFS", BBMgr_UBIFSMPF)
