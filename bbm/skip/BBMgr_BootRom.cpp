/*
 * Registers scheme 225, whose behaviour comes from its policy and spare step.
 */
#include "bbm/skip/BBMgr_BootRom.h"

BBM_REGISTER_CLASS(225, "BBMgr_BootRom", BBMgr_BootRom)
