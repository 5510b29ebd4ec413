#include "bbm/skip/BBMgr_Skip_MLC.h"

BBM_REGISTER_CLASS(98, "BBMgr_Skip_MLC", BBMgr_Skip_MLC)
