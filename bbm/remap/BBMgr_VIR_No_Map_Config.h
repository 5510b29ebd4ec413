// Scheme 169 "VIR No Map Config style": scheme 127 (bbm/remap/BBMgr_VIR_No_Map.h) whose
// overflow check counts a socket's bad blocks below the boot area's end against "# of
// Allowable Bad Blocks in Boot Area" (default: the reserve).
#pragma once
#include "bbm/remap/BBMgr_VIR_No_Map.h"

class BBMgrVIR_No_Map_Config : public BBMgrVIR_No_Map {
 public:
  explicit BBMgrVIR_No_Map_Config(const BB_SCHEME_PARAMS& p)
      : BBMgrVIR_No_Map(p, BBM_SRC_FILE("BBMgr_VIR_No_Map_Config"), true) {}
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);
};
