#include "bbm/skip/BBMgr_Skip_BCH24EC.h"

BBM_REGISTER_CLASS(251, "BBMgr_Skip_BCH24EC", BBMgr_Skip_BCH24EC)
