// Scheme 260 "J7XX UBIFS Style": the UBI image-table model with the header
// pages copied from the image's block 0 (2,112-byte pages) and put only
// where the image's page 0 is blank, in pad blocks and in UBI data blocks;
// every pad range ends inside the image.
#include "bbm/partition/UbiImageModel.h"
#include "platform/kernel.h"

namespace {
constexpr ubi::UbiModelConfig kCfg{
    bbmformat::UbiWordOrder::kBigEndian,
    "Not enough blocks in partition %d on SKT %d \n",
    true,   // header pages from the image
    2112,   // at 2,112 bytes a page, whatever the part's
    true,   // a blank UBI data block gets the header
    true,   // pads only where blank
    false,  // logical block 0 never reused
    true,   // pads end inside the image
};
}  // namespace

class BBMgr_J7XX_UBIFS : public ubi::UbiScheme<BBMgr_J7XX_UBIFS> {
 public:
  static constexpr const ubi::UbiModelConfig& kConfig = kCfg;
  static constexpr const char* kName = "BBMgr_J7XX_UBIFS";
  static constexpr const char* kLoaded = "UBI Loading complite\n";
  static constexpr const char* kDtorLine = "BBMgr_J7XX_UBIFS: dtor\n";

  explicit BBMgr_J7XX_UBIFS(const BB_SCHEME_PARAMS& p) : UbiScheme(p, BBM_SRC_FILE("BBMgr_J7XX_UBIFS")) {}
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return New<BBMgr_J7XX_UBIFS>(p); }

  void BlockNumTranslate(uint32_t log, uint32_t* phys) override {
    UbiScheme::BlockNumTranslate(log, phys);
    if (log < m_tot_img_blks && log + 9 >= m_tot_img_blks) {
      for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) {
        platform::kernel::DebugPrintf("skt = %d, blk = %d, actual blk = %d\n", static_cast<int>(SocketNumChange(i + 1)),
                                      static_cast<int>(log), static_cast<int>(phys[i]));
      }
    }
  }
  using UbiScheme::BlockNumTranslate;
  bool BadBlocksReadNotify() override {
    const bool stop = UbiScheme::BadBlocksReadNotify();
    platform::kernel::DebugPrintf("blankdatacheck == %d, currentblocknum == %d\n", static_cast<int>(blankdatacheck),
                                  static_cast<int>(currentblocknum));
    return stop;
  }

  uint32_t m_hdr_blocks = 1;
};

BBM_REGISTER_CLASS(260, "BBMgr_J7XX_UBIFS", BBMgr_J7XX_UBIFS)
