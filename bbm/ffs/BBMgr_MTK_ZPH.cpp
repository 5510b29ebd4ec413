/*
 * Registers the class for scheme 178; its behaviour comes from MtkZph.
 */
#include "bbm/ffs/BBMgr_MTK_ZPH.h"

BBM_REGISTER_CLASS(178, "BBMgr_MTK_ZPH", BBMgr_MTK_ZPH)
