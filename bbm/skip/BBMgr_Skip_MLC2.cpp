#include "bbm/skip/BBMgr_Skip_MLC2.h"

BBM_REGISTER_CLASS(138, "BBMgr_Skip_MLC2", BBMgr_Skip_MLC2)
