#include "bbm/remap/BBMgr_GBBM22_ZELV.h"

const Gbbm22Variant BBMgr_GBBM22_ZELV::kZelvVariant{BBM_SRC_FILE("BBMgr_GBBM22_ZELV"), "BBMgr_GBBM22_ZELV::ctor\n",
                                                    "BBMgr_GBBM22_ZELV: dtor\n", true};

BBM_REGISTER_CLASS(112, "BBMgr_GBBM22_ZELV", BBMgr_GBBM22_ZELV)
