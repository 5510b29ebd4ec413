#include "bbm/skip/BBMgr_Monahans_with_BCH_ECC.h"

BBM_REGISTER_CLASS(248, "BBMgr_Monahans_with_BCH_ECC", BBMgr_Monahans_with_BCH_ECC)
