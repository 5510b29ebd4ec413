// Scheme 322: registered under its own id, built and run as plain Skip.
#include "bbm/BBMgr_Skip.h"

BBM_REGISTER_CLASS(322, "BBMgr_Skip_BB_With_BBT_With_BCH4_Ecc", BBMgr_Skip)
