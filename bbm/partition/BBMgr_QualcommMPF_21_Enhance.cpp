// Scheme 266: registered under its own id, built and run as scheme 115.
#include "bbm/partition/BBMgr_QualcommMPF_21.h"

BBM_REGISTER_CLASS(266, "BBMgr_QualcommMPF_21_Enhance", BBMgr_QualcommMPF_21)
