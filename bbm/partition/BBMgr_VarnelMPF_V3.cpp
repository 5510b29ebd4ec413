// Scheme 256: registered under its own id, built and run as scheme 26.
#include "bbm/partition/BBMgr_QualcommMPF.h"

BBM_REGISTER_CLASS(256, "BBMgr_VarnelMPF_V3", BBMgr_QualcommMPF)
