// Scheme 315: registered under its own id, built and run as plain Skip.
#include "bbm/BBMgr_Skip.h"

BBM_REGISTER_CLASS(315, "BBMgr_Skip_BB_With_Hamming_Ecc", BBMgr_Skip)
