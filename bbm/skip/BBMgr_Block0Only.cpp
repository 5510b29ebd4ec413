/*
 * Narrows the program map once the base Initialize has run, then commits it, and registers the
 * class as scheme 209.
 */
#include "bbm/skip/BBMgr_Block0Only.h"

int BBMgr_Block0OnlyType::Initialize() {
  const int r = BBMgr_Skip::Initialize();
  m_flashapi_p->SectorSelectSet(SECTOR_MAP_PROG, 0, 1);
  for (uint32_t b = 1; b + 1 < m_dev_blocks; ++b) m_flashapi_p->SectorSelectSet(SECTOR_MAP_PROG, b, 0);
  m_flashapi_p->SectorMapCommit();
  return r;
}

BBM_REGISTER_CLASS(209, "BBMgr_Block0Only", BBMgr_Block0OnlyType)
