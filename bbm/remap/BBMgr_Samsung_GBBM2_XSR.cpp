#include "bbm/remap/BBMgr_Samsung_GBBM2_XSR.h"

using namespace xsr;

const PiaVariant BBMgr_Samsung_GBBM2_XSR::kXsrVariant{BBM_SRC_FILE("BBMgr_Samsung_GBBM2_XSR"),
                                                      Version::kV2,
                                                      0x00011000,
                                                      2,  // the LPCB itself
                                                      0,
                                                      false,
                                                      false,
                                                      false,
                                                      true,
                                                      kLockedMapHeaderZero,
                                                      true,
                                                      true,
                                                      {true, nullptr, kLockedMap}};

BBM_REGISTER_CLASS(262, "BBMgr_Samsung_GBBM2_XSR", BBMgr_Samsung_GBBM2_XSR)
