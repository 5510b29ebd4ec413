// Scheme 329: registered under its own id, built and run as plain Skip.
#include "bbm/BBMgr_Skip.h"

BBM_REGISTER_CLASS(329, "BBMgr_BBM_Skip_KD_BCH4_32B_Spare", BBMgr_Skip)
