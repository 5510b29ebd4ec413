#include "bbm/partition/BBMgr_QualcommEFS.h"

#include "platform/kernel.h"

BBMgr_QualcommEFS::BBMgr_QualcommEFS(const BB_SCHEME_PARAMS& p, const char* unitFile) : BBMgr_Qualcomm(p, unitFile) {}

int BBMgr_QualcommEFS::Initialize() {
  BadBlockMgr::Initialize();
  efs::SetUp(*this, *this);
  return 0;
}

void BBMgr_QualcommEFS::BlockNumTranslate(uint32_t log, uint32_t* phys) { efs::Translate(*this, *this, log, phys); }

bool BBMgr_QualcommEFS::BadBlocksReadNotify() {
  if (BadBlockMgr::BadBlocksReadNotify()) return true;
  bool stop = false;
  for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) {
    if (IsListedBad(i, m_dwEfsDeviceStart)) {
      if (FailSocket(i, 0, "Device FS Start block is bad on DUT %d.", static_cast<int>(SocketNumChange(i + 1))) == 0) {
        stop = true;
      }
      continue;
    }
    efs::PaddingCheck(*this, *this, i, stop);
  }
  return stop || MapBlocks();
}

bool BBMgr_QualcommEFS::MapBlocks() { return efs::MapBlocks(*this, *this, efs::Gap::kNone); }

BBMgr_QualcommEFS::~BBMgr_QualcommEFS() {
  platform::kernel::DebugPrintf("BBMgr_QualcommEFS: dtor\n");
  efs::Release(*this, *this);
}

BBM_REGISTER_CLASS(9, "BBMgr_QualcommEFS", BBMgr_QualcommEFS)
