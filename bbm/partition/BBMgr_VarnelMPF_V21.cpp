// Scheme 167: registered under its own id, built and run as scheme 26.
#include "bbm/partition/BBMgr_QualcommMPF.h"

BBM_REGISTER_CLASS(167, "BBMgr_VarnelMPF_V21", BBMgr_QualcommMPF)
