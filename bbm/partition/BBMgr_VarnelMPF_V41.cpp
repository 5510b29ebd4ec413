// Scheme 294: registered under its own id, built and run as scheme 26.
#include "bbm/partition/BBMgr_QualcommMPF.h"

BBM_REGISTER_CLASS(294, "BBMgr_VarnelMPF_V41", BBMgr_QualcommMPF)
