// Scheme 181: registered under its own id, built and run as plain Skip.
#include "bbm/BBMgr_Skip.h"

BBM_REGISTER_CLASS(181, "BBMgr_Skip_Atmel_Largepage", BBMgr_Skip)
