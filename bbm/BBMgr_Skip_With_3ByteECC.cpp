// Scheme 278: registered under its own id, built and run as plain Skip.
#include "bbm/BBMgr_Skip.h"

BBM_REGISTER_CLASS(278, "BBMgr_Skip_With_3ByteECC", BBMgr_Skip)
