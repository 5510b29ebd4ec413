// Scheme 293: registered under its own id, built and run as scheme 115.
#include "bbm/partition/BBMgr_QualcommMPF_21.h"

BBM_REGISTER_CLASS(293, "BBMgr_QMP_with_Partial_OOB_Region", BBMgr_QualcommMPF_21)
