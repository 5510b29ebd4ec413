/*
 * Registers scheme 72; its policy selects the table kind for ModeTableSkip.
 */
#include "bbm/skip/BBMgr_MODE5.h"

BBM_REGISTER_CLASS(72, "BBMgr_MODE5", BBMgr_MODE5)
