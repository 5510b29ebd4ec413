// Scheme 282 "UBIFS Multiple Partition Style": the UBI image-table model with
// the header pages copied from the image's block 0 and put on page 0 of
// every pad block, and logical block 0 carrying the last pad when the pads
// run one block past the image.
#include "bbm/partition/UbiImageModel.h"
#include "platform/kernel.h"

namespace {
constexpr ubi::UbiModelConfig kCfg{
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

class BBMgr_UBIFSMPF : public ubi::UbiScheme<BBMgr_UBIFSMPF> {
 public:
  static constexpr const ubi::UbiModelConfig& kConfig = kCfg;
  static constexpr const char* kName = "BBMgr_UBIFSMPF";
  static constexpr const char* kLoaded = "UBI Loading complete\n";
  static constexpr const char* kDtorLine = "BBMgr_UBIFSMPF: dtor\n";

  explicit BBMgr_UBIFSMPF(const BB_SCHEME_PARAMS& p) : UbiScheme(p, BBM_SRC_FILE("BBMgr_UBIFS")) {}
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return New<BBMgr_UBIFSMPF>(p); }

  uint32_t m_hdr_blocks = 1;
};

BBM_REGISTER_CLASS(282, "BBMgr_UBIFS", BBMgr_UBIFSMPF)
