/*
 * Registers scheme 54; its zone rules come from the policy in its header.
 */
#include "bbm/skip/BBMgr_1000_Logical_Block_Skip_2.h"

BBM_REGISTER_CLASS(54, "BBMgr_1000_Logical_Block_Skip_2", BBMgr_2_1000_LogBlock_Skip)
