// Scheme 296: registered under its own id, built and run as scheme 26.
#include "bbm/partition/BBMgr_QualcommMPF.h"

BBM_REGISTER_CLASS(296, "BBMgr_MP_with_MX6BCH_ECC", BBMgr_QualcommMPF)
