// Scheme 250 "SOLVANE UBI Style": the image's own partition table places
// each partition on its first good blocks and pad blocks on the rest; blank
// UBI blocks and pads get an erase-counter header page stored with its words
// byte-reversed and sealed with the BrcmBch4 spare code.
#include "bbm/partition/UbiImageModel.h"
#include "platform/kernel.h"

namespace {
constexpr ubi::UbiModelConfig kCfg{bbmformat::UbiWordOrder::kWordReversed,
                                   "Not enough blocks in partition %d on SKT %d \n"};
}  // namespace

class BBMgr_SOLVANEUBI : public ubi::UbiScheme<BBMgr_SOLVANEUBI> {
 public:
  static constexpr const ubi::UbiModelConfig& kConfig = kCfg;
  static constexpr const char* kName = nullptr;
  static constexpr const char* kLoaded = nullptr;
  static constexpr const char* kDtorLine = "BBMgr_SOLVANEUBI: dtor\n";

  explicit BBMgr_SOLVANEUBI(const BB_SCHEME_PARAMS& p) : UbiScheme(p, BBM_SRC_FILE("BBMgr_SOLVANE_UBI")) {}
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return New<BBMgr_SOLVANEUBI>(p); }
};

BBM_REGISTER_CLASS(250, "BBMgr_SOLVANE_UBI", BBMgr_SOLVANEUBI)
