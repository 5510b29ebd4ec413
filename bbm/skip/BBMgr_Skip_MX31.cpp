#include "bbm/skip/BBMgr_Skip_MX31.h"

#include <algorithm>
#include <cstring>

#include "bbm/codec/ImxNfcHammingEcc.h"
#include "bbm/core/MarkOffsetSetting.h"
#include "platform/kernel.h"

namespace {
const char* const kFile = BBM_SRC_FILE("BBMgr_Skip_MX31");
constexpr uint32_t kTopBlocks = 4;
constexpr uint32_t kSealedChunks = 12;  // raw pages 0-2
}  // namespace

BBMgr_Skip_MX31::BBMgr_Skip_MX31(const BB_SCHEME_PARAMS& p)
    : BBMgr_Skip(p, kFile), m_pBlockMap{}, m_entry{}, m_pWorkSpace(nullptr) {
  bbmcore::MarkOffsetFromSetting(*this, 48);
}

BBMgr_Skip_MX31::~BBMgr_Skip_MX31() {
  platform::kernel::DebugPrintf("BBMgr_Skip_MX31: dtor\n");
  for (uint32_t*& map : m_pBlockMap) {
    if (map != nullptr) m_flashapi_p->MemFree(map);
    map = nullptr;
  }
}

int BBMgr_Skip_MX31::Initialize() {
  const int result = BBMgr_Skip::Initialize();
  const uint32_t n = m_dev_blocks;
  for (uint32_t*& map : m_pBlockMap) {
    if (map != nullptr) continue;
    map = static_cast<uint32_t*>(m_flashapi_p->MemAlloc(n * 4));
    if (map == nullptr) ErrorF(TC_JOB_SETUP, __LINE__, "Malloc is not successful.");
  }
  // The reserve below the top four blocks is left unprogrammed.
  const uint32_t reserve = n - m_blk_bad_max - kTopBlocks;
  for (uint32_t b = 0; b < n; ++b)
    m_flashapi_p->SectorSelectSet(SECTOR_MAP_PROG, b, b < reserve || b >= n - kTopBlocks ? 1 : 0);
  m_flashapi_p->SectorMapCommit();

  void* work = nullptr;
  const uint32_t room = m_flashapi_p->WorkBufGet(&work);
  if (work == nullptr || room < (MAX_SOCKET_NUM + 1) * ConfigBytes())
    ErrorF(TC_NO_MEMORY, __LINE__, "Work Space not large enough, check Database !!!");
  m_pWorkSpace = static_cast<uint8_t*>(work);
  void* dst = m_pWorkSpace;
  const uint32_t offset = m_page_sz_bytes * m_pages_per_blk * (n - kTopBlocks);
  if (m_flashapi_p->ImageBufGet(offset, &dst, ConfigBytes()) < ConfigBytes())
    ErrorF(TC_DEVICE_SETUP, __LINE__, "The image holds no configuration image at block %u", n - kTopBlocks);
  if (bbmformat::ConfigMagicMismatch(m_pWorkSpace) < 4) ErrorF(TC_ADDR_RANGE, __LINE__, nullptr);
  for (uint32_t j = 0; j < bbmformat::kConfigEntries; ++j)
    m_entry[j] = bbmformat::ConfigEntryGet(m_pWorkSpace, j, kChunkBytes);
  return result;
}

void BBMgr_Skip_MX31::NewDevicesNotify() {
  BBMgr_Skip::NewDevicesNotify();
  if (m_pWorkSpace == nullptr) return;
  for (uint32_t dut = 0; dut < MAX_SOCKET_NUM; ++dut) std::memcpy(Copy(dut), m_pWorkSpace, ConfigBytes());
}

bool BBMgr_Skip_MX31::BadBlocksReadNotify() {
  if (BBMgr_Skip::BadBlocksReadNotify()) return true;
  const uint32_t n = m_dev_blocks;
  uint32_t phys[MAX_SOCKET_NUM];
  for (uint32_t* map : m_pBlockMap) std::fill(map, map + n, kNoBlock);
  for (uint32_t b = 0; b < n - m_blk_bad_max; ++b) {
    BBMgr_Skip::BlockNumTranslate(b, phys);
    for (uint32_t dut = 0; dut < MAX_SOCKET_NUM; ++dut) m_pBlockMap[dut][b] = phys[dut];
  }
  // Logical N - 1 on the highest good block, N - 2 on the next below, ...
  for (uint32_t dut = 0; dut < MAX_SOCKET_NUM; ++dut)
    for (uint32_t d = 0; d < kTopBlocks; ++d) m_pBlockMap[dut][n - 1 - d] = NthGoodFromTop(dut, d, 0);

  const uint32_t reserve = n - m_blk_bad_max - kTopBlocks;
  for (uint32_t dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
    uint8_t* copy = Copy(dut);
    bbmformat::ConfigReserveSet(copy, m_pBlockMap[dut][reserve]);
    bbmformat::ConfigBadCountSet(copy, m_bad_blk_cnt[dut]);
    for (uint32_t j = 0; j < bbmformat::kConfigEntries; ++j) {
      if (!bbmformat::ConfigEntryTranslated(m_entry[j]) || m_entry[j].block >= n) continue;
      bbmformat::ConfigEntryBlockSet(copy, j, kChunkBytes, m_pBlockMap[dut][m_entry[j].block]);
    }
    for (uint32_t c = 0; c < kSealedChunks; ++c) ImxNfcHammingEcc::SealChunk(copy + c * kChunkBytes);
  }
  return false;
}

void BBMgr_Skip_MX31::BlockNumTranslate(uint32_t log, uint32_t* phys) {
  for (uint32_t dut = 0; dut < MAX_SOCKET_NUM; ++dut)
    phys[dut] = m_pBlockMap[dut] != nullptr && log < m_dev_blocks ? m_pBlockMap[dut][log] : kNoBlock;
}

void BBMgr_Skip_MX31::PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t** ptr, ImagePageInfo& ipi) {
  BBMgr_Skip::PageDataGet(blk, page, mode, ptr, ipi);
  if (blk < m_dev_blocks - kTopBlocks || page >= bbmformat::kConfigImagePages || m_pWorkSpace == nullptr) return;
  mode = DATA_MODE_PER_SOCKET;
  for (uint32_t dut = 0; dut < MAX_SOCKET_NUM; ++dut) ptr[dut] = Copy(dut) + page * m_page_sz_bytes;
}

BBM_REGISTER_CLASS(134, "BBMgr_Skip_MX31", BBMgr_Skip_MX31)
