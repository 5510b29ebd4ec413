#include "bbm/remap/BBMgr_RBA_TRQ22.h"

int BBMgrRBATRQ22::Initialize() { return InitializeLayout(3952, 3968); }

BBM_REGISTER_CLASS(280, "BBMgr_RBA_TRQ22", BBMgrRBATRQ22)
