#include "bbm/skip/BBMgr_Monahans.h"

BBM_REGISTER_CLASS(108, "BBMgr_Monahans", BBMgr_Monahans)
