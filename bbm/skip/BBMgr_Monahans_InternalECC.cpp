#include "bbm/skip/BBMgr_Monahans_InternalECC.h"

BBM_REGISTER_CLASS(230, "BBMgr_Monahans_InternalECC", BBMgr_Monahans_InternalECC)
