#include "bbm/skip/BBMgr_Skip_With_ReedSolomonECC.h"

using platform::kernel::DebugPrintf;

// The debug texts name the classes this one was derived from.
BBMgr_Skip_With_ReedSolomonECC::~BBMgr_Skip_With_ReedSolomonECC() { DebugPrintf("BBMgr_MTK6516: dtor\n"); }

int BBMgr_Skip_With_ReedSolomonECC::Initialize() {
  const int r = BBMgr_Skip::Initialize();
  DebugPrintf("BBMgr_Skip_With_Hamming_ECC::Initialize\n");
  return r;
}

bool BBMgr_Skip_With_ReedSolomonECC::BadBlocksReadNotify() {
  bool stop = BBMgr_Skip::BadBlocksReadNotify();
  DebugPrintf("m_bSetBBTable = %d\n", 1);
  if (!stop) stop = FailShortSockets();
  return stop;
}

BBM_REGISTER_CLASS(242, "BBMgr_Skip_With_ReedSolomonECC", BBMgr_Skip_With_ReedSolomonECC)
