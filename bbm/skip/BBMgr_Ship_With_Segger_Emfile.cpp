#include "bbm/skip/BBMgr_Ship_With_Segger_Emfile.h"

BBM_REGISTER_CLASS(317, "BBMgr_Ship_With_Segger_Emfile", BBMgr_Ship_With_Segger_Emfile)
