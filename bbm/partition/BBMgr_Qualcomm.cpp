// Scheme 6 "Qualcomm MSM6100 style".
#include "bbm/partition/BBMgr_Qualcomm.h"

#include "platform/kernel.h"

BBMgr_Qualcomm::BBMgr_Qualcomm(const BB_SCHEME_PARAMS& p, const char* unitFile) : BBMgr_Skip(p, unitFile) {}

int BBMgr_Qualcomm::NewImageDataNotify() { return 0; }

BBMgr_Qualcomm::~BBMgr_Qualcomm() { platform::kernel::DebugPrintf("BBMgr_Qualcomm: dtor\n"); }

BBM_REGISTER_CLASS(6, "BBMgr_Qualcomm", BBMgr_Qualcomm)
