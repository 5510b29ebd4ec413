// Scheme 292: registered under its own id, built and run as scheme 26.
#include "bbm/partition/BBMgr_QualcommMPF.h"

BBM_REGISTER_CLASS(292, "BBMgr_VarnelMPF_V4", BBMgr_QualcommMPF)
