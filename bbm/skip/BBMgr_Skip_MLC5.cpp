#include "bbm/skip/BBMgr_Skip_MLC5.h"

BBM_REGISTER_CLASS(186, "BBMgr_Skip_MLC5", BBMgr_Skip_MLC5)
