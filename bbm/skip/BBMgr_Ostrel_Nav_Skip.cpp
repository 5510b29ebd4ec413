#include "bbm/skip/BBMgr_Ostrel_Nav_Skip.h"

BBM_REGISTER_CLASS(23, "BBMgr_Ostrel_Nav_Skip", BBMgr_Ostrel_Nav_Skip)
