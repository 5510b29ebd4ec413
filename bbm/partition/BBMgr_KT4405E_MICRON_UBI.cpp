// Scheme 253 "SOLVANE KT4410E Ubi Style": the UBI image-table model with the
// header pages built big-endian and sealed with a BCH-8 code over GF(2^13) at
// spare 12 + 13 i, headers only on blank pages, and each socket's boot record
// in page 0 of block 0.
#include "bbm/partition/UbiImageModel.h"
#include "platform/kernel.h"

namespace {
constexpr ubi::UbiModelConfig kCfg{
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

class BBMgr_KT4410E_MICRON_UBI : public ubi::UbiScheme<BBMgr_KT4410E_MICRON_UBI> {
 public:
  static constexpr const ubi::UbiModelConfig& kConfig = kCfg;
  static constexpr const char* kName = "BBMgr_KT4410E_MICRON_UBI";
  static constexpr const char* kLoaded = "UBI Loading complite\n";
  static constexpr const char* kDtorLine = "BBMgr_SOLVANEUBI: dtor\n";

  explicit BBMgr_KT4410E_MICRON_UBI(const BB_SCHEME_PARAMS& p)
      : UbiScheme(p, BBM_SRC_FILE("BBMgr_KT4405E_MICRON_UBI")) {}
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return New<BBMgr_KT4410E_MICRON_UBI>(p); }

  void BlockNumTranslate(uint32_t log, uint32_t* phys) override {
    UbiScheme::BlockNumTranslate(log, phys);
    for (uint32_t i = 0; i < MAX_SOCKET_NUM && log >= 1 && log <= 29; ++i) {
      platform::kernel::DebugPrintf("skt = %d, blk = %d, actual blk = %d\n", static_cast<int>(SocketNumChange(i + 1)),
                                    static_cast<int>(log), static_cast<int>(phys[i]));
    }
  }
  using UbiScheme::BlockNumTranslate;

  uint32_t m_hdr_blocks = 1;
};

BBM_REGISTER_CLASS(253, "BBMgr_KT4405E_MICRON_UBI", BBMgr_KT4410E_MICRON_UBI)
