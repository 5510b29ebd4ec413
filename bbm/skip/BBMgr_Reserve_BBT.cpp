#include "bbm/skip/BBMgr_Reserve_BBT.h"

#include "frame/LM_Phapi.h"

bool BBMgr_Reserve_BBT::CheckSockets() {
  bool stop = false;
  for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) {
    if ((::ActiveDUTMaskGet() & (1u << i)) == 0 || !IsListedBad(i, kRequiredGood)) continue;
    if (FailSocket(i, 0, "Block 4015 is bad on Skt%d \n", static_cast<int>(SocketNumChange(i + 1))) == 0) stop = true;
  }
  return stop;
}

BBM_REGISTER_CLASS(286, "BBMgr_Reserve_BBT", BBMgr_Reserve_BBT)
