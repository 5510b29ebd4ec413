#include "bbm/skip/BBMgr_Skip_Monahans_ECC.h"

BBM_REGISTER_CLASS(192, "BBMgr_Skip_Monahans_ECC", BBMgr_Skip_Monahans_ECC)
