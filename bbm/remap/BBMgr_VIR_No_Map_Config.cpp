#include "bbm/remap/BBMgr_VIR_No_Map_Config.h"

BadBlockMgr* BBMgrVIR_No_Map_Config::Construct(BB_SCHEME_PARAMS* p) {
  uint32_t b = 0, r = 0;
  if (!Geometry(p->page_size, p->pages_per_blk, &b, &r)) return Refuse(p, BBM_SRC_FILE("BBMgr_VIR_No_Map_Config"));
  return New<BBMgrVIR_No_Map_Config>(p);
}

BBM_REGISTER_CLASS(169, "BBMgr_VIR_No_Map_Config", BBMgrVIR_No_Map_Config)
