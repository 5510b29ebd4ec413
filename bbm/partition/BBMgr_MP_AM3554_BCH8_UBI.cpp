// Scheme 330: registered under its own id, built and run as scheme 26.
#include "bbm/partition/BBMgr_QualcommMPF.h"

BBM_REGISTER_CLASS(330, "BBMgr_MP_AM3554_BCH8_UBI", BBMgr_QualcommMPF)
