// Scheme 331: registered under its own id, built and run as scheme 26.
#include "bbm/partition/BBMgr_QualcommMPF.h"

BBM_REGISTER_CLASS(331, "BBMgr_Qualcomm_IPQ40XX_BCH4", BBMgr_QualcommMPF)
