#include "bbm/skip/BBMgr_Skip_MLC4.h"

BBM_REGISTER_CLASS(176, "BBMgr_Skip_MLC4", BBMgr_Skip_MLC4)
