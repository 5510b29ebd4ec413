#include "bbm/ffs/BBMgr_Datalight_v33.h"

int BBMgrDatalight_v33::Initialize() {
  m_fx.Configure(*this, {24, 2, false}, __LINE__);
  if (BadBlockMgr::Initialize() != 0) return 1;
  m_fx.Setup(*this, __LINE__);
  return 0;
}

bool BBMgrDatalight_v33::BadBlocksReadNotify() {
  if (BadBlockMgr::BadBlocksReadNotify()) return true;
  if (m_fx.MapSockets(*this)) return true;
  return BMPBufferGenerate() != 0;
}

int BBMgrDatalight_v33::BMPBufferGenerate() {
  m_fx.BuildHeaders(*this, __LINE__);
  return 0;
}

BBM_REGISTER_CLASS(206, "BBMgr_Datalight_v33", BBMgrDatalight_v33)
