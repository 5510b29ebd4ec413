#include "bbm/remap/BBMgr_Samsung_GBBM2_XSR.h"

using namespace xsr;

const PiaVariant BBMgr_Samsung_GBBM2_XSR::kXsrVariant = [] {
  PiaVariant v{};
  v.unitFile = BBM_SRC_FILE("BBMgr_Samsung_GBBM2_XSR");
  v.version = Version::kV2;
  v.partitionVersion = 0x00011000;
  v.lockedPartner = 2;  // the LPCB itself
  v.lockedFrom = 0;
  v.countAllRead = false;
  v.emptyMapSectors = false;
  v.readSystemBlocks = false;
  v.partiOnZeros = true;
  v.lockedMapHeader = kLockedMapHeaderZero;
  v.wordCodes = true;
  v.debugLines = true;
  v.spare.wideMarks = true;
  v.spare.largeCode = nullptr;
  v.spare.maxSpecial = kLockedMap;
  return v;
}();

BBM_REGISTER_CLASS(262, "BBMgr_Samsung_GBBM2_XSR", BBMgr_Samsung_GBBM2_XSR)
