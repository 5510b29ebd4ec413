// Scheme 253 "SOLVANE KT4410E Ubi Style": the UBI image-table model with the
// header pages built big-endian and sealed with a BCH-8 code over GF(2^13) at
// spare 12 + 13 i, headers only on blank pages, and each socket's boot record
// in page 0 of block 0.
#include "bbm/partition/BBMgr_Qualcomm.h"
#include "bbm/partition/UbiImageModel.h"
#include "platform/kernel.h"

namespace {
constexpr ubi::UbiModelConfig kKt4410{
    bbmformat::UbiWordOrder::kBigEndian,
    "Not enough blocks in partition %d on SKT %d \n",
    false,  // header pages built
    0,
    true,   // a blank UBI data block gets the header
    true,   // pads only where blank
    false,  // logical block 0 is the boot record's
    true,   // pads end inside the image
    ubi::UbiModelConfig::Spare::kBch8At12,
    true,  // boot record
};
}  // namespace

class BBMgr_KT4410E_MICRON_UBI : public BBMgr_Qualcomm, public ubi::UbiMembers {
 public:
  explicit BBMgr_KT4410E_MICRON_UBI(const BB_SCHEME_PARAMS& p)
      : BBMgr_Qualcomm(p, BBM_SRC_FILE("BBMgr_KT4405E_MICRON_UBI")) {}
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return New<BBMgr_KT4410E_MICRON_UBI>(p); }

  int Initialize() override {
    platform::kernel::DebugPrintf("BBMgr_KT4410E_MICRON_UBI::Initialize\n");
    BadBlockMgr::Initialize();
    ubi::SetUp(*this, *this, kKt4410);
    platform::kernel::DebugPrintf("UBI Loading complite\n");
    return 0;
  }
  using BBMgr_Qualcomm::BlockNumTranslate;
  void BlockNumTranslate(uint32_t log, uint32_t* phys) override {
    ubi::Translate(*this, *this, log, phys);
    for (uint32_t i = 0; i < MAX_SOCKET_NUM && log >= 1 && log <= 29; ++i) {
      platform::kernel::DebugPrintf("skt = %d, blk = %d, actual blk = %d\n", static_cast<int>(SocketNumChange(i + 1)),
                                    static_cast<int>(log), static_cast<int>(phys[i]));
    }
  }
  uint32_t NumBlocksProgGet() override { return m_img_blocks; }
  void PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t** ptr, ImagePageInfo& ipi) override {
    BadBlockMgr::PageDataGet(blk, page, mode, ptr, ipi);
    ubi::PageData(*this, *this, kKt4410, blk, page, mode, ptr);
  }
  bool BadBlocksReadNotify() override {
    platform::kernel::DebugPrintf("BBMgr_KT4410E_MICRON_UBI::BadBlocksReadNotify\n");
    const bool stop = BadBlockMgr::BadBlocksReadNotify();
    if (!stop) MapBlocks();
    blankdatacheck = 0;
    currentblocknum = 0;
    return stop;
  }
  ~BBMgr_KT4410E_MICRON_UBI() override {
    platform::kernel::DebugPrintf("BBMgr_SOLVANEUBI: dtor\n");
    ubi::Release(*this, *this);
  }

  void MapBlocks() { ubi::MapBlocks(*this, *this, kKt4410); }

  uint32_t m_hdr_blocks = 1;
};

BBM_REGISTER_CLASS(253, "BBMgr_KT4405E_MICRON_UBI", BBMgr_KT4410E_MICRON_UBI)
