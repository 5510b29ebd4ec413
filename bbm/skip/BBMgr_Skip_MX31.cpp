#include "bbm/skip/BBMgr_Skip_MX31.h"

#include "bbm/codec/ImxNfcHammingEcc.h"
#include "bbm/core/MarkOffsetSetting.h"
#include "platform/kernel.h"

namespace {
constexpr uint32_t kSealedChunks = 12;  // raw pages 0-2
}  // namespace

BBMgr_Skip_MX31::BBMgr_Skip_MX31(const BB_SCHEME_PARAMS& p)
    : ConfigImageSkip(p, BBM_SRC_FILE("BBMgr_Skip_MX31"), bbmformat::kConfigImagePages, kChunkBytes) {
  bbmcore::MarkOffsetFromSetting(*this, 48);
}

BBMgr_Skip_MX31::~BBMgr_Skip_MX31() { platform::kernel::DebugPrintf("BBMgr_Skip_MX31: dtor\n"); }

int BBMgr_Skip_MX31::Initialize() {
  const int result = BBMgr_Skip::Initialize();
  ConfigMapsTake();
  // Logical N - max - 4, whose physical block the image is told, is the
  // reserve's first block.
  ConfigReserveOff(true, kTopBlocks);
  const uint32_t magic = ConfigLoad();
  if (magic == kConfigNotLoaded) return 1;
  if (magic < 4) ErrorF(TC_ADDR_RANGE, __LINE__, nullptr);
  return result;
}

bool BBMgr_Skip_MX31::BadBlocksReadNotify() {
  if (BBMgr_Skip::BadBlocksReadNotify()) return true;
  ConfigMapsBuild();
  for (uint32_t dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
    ConfigPatch(dut);
    for (uint32_t c = 0; c < kSealedChunks; ++c) ImxNfcHammingEcc::SealChunk(Copy(dut) + c * kChunkBytes);
  }
  return false;
}

BBM_REGISTER_CLASS(134, "BBMgr_Skip_MX31", BBMgr_Skip_MX31)
