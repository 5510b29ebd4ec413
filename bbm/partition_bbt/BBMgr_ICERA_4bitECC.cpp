// Scheme 240 "BBM ICERA 4bit ECC": the Icera boot layout (IceraLayout) with an
// 8-byte BCH-4 code per chunk of the header pages.
#include "bbm/partition_bbt/IceraLayout.h"

class BBMgr_ICERA_4bitECC : public IceraLayout {
 public:
  static constexpr icera::IceraPolicy kPolicy{BBM_SRC_FILE("BBMgr_ICERA_4bitECC"), "BBMgr_ICERA_4bitECC",
                                              bbmformat::IceraCode::kBch4};
  explicit BBMgr_ICERA_4bitECC(const BB_SCHEME_PARAMS& p) : IceraLayout(p, kPolicy) {}
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return New<BBMgr_ICERA_4bitECC>(p); }
};

BBM_REGISTER_CLASS(240, "BBMgr_ICERA_4bitECC", BBMgr_ICERA_4bitECC)
