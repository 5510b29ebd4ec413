#include "bbm/ffs/BBMgr_MTK.h"

BBM_REGISTER_CLASS(99, "BBMgr_MTK", BBMgr_MTK)
