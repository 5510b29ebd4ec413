/*
 * Registers scheme 53; its policy selects the table kind for ModeTableSkip.
 */
#include "bbm/skip/BBMgr_MODE4.h"

BBM_REGISTER_CLASS(53, "BBMgr_MODE4", BBMgr_MODE4)
