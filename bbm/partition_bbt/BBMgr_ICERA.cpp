// Scheme 152 "BBM ICERA": the Icera boot layout (IceraLayout) with a 2-byte
// code per 528-byte chunk of the header pages.
#include "bbm/partition_bbt/IceraLayout.h"

class BBMgr_ICERA : public IceraLayout {
 public:
  static constexpr icera::IceraPolicy kPolicy{BBM_SRC_FILE("BBMgr_ICERA"), "BBMgr_ICERA",
                                              bbmformat::IceraCode::kHamming2};
  explicit BBMgr_ICERA(const BB_SCHEME_PARAMS& p) : IceraLayout(p, kPolicy) {}
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return New<BBMgr_ICERA>(p); }
};

BBM_REGISTER_CLASS(152, "BBMgr_ICERA", BBMgr_ICERA)
