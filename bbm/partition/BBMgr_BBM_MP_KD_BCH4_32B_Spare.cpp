// Scheme 332: registered under its own id, built and run as scheme 26.
#include "bbm/partition/BBMgr_QualcommMPF.h"

BBM_REGISTER_CLASS(332, "BBMgr_BBM_MP_KD_BCH4_32B_Spare", BBMgr_QualcommMPF)
