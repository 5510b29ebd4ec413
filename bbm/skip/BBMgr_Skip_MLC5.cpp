#include "bbm/skip/BBMgr_Skip_MLC5.h"

BBM_REGISTER_SCHEME(186, "BBMgr_Skip_MLC5", BBMgr_Skip_MLC5::Construct)
