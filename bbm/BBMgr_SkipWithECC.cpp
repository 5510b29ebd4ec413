// Scheme 299: registered under its own id, built and run as plain Skip.
#include "bbm/BBMgr_Skip.h"

BBM_REGISTER_CLASS(299, "BBMgr_SkipWithECC", BBMgr_Skip)
