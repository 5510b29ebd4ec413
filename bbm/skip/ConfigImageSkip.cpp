#include "bbm/skip/ConfigImageSkip.h"

#include <algorithm>
#include <cstring>

#include "bbm/core/KeptBlocks.h"

namespace {
constexpr const char* kFile = BBM_SRC_FILE("ConfigImageSkip");  // host errors raised here name this file
}  // namespace

ConfigImageSkip::~ConfigImageSkip() {
  for (uint32_t*& map : m_pBlockMap) {
    if (map != nullptr) m_flashapi_p->MemFree(map);
    map = nullptr;
  }
}

void ConfigImageSkip::ConfigMapsTake() {
  for (uint32_t*& map : m_pBlockMap) {
    if (map != nullptr) continue;
    map = static_cast<uint32_t*>(m_flashapi_p->MemAlloc(m_dev_blocks * 4));
    if (map == nullptr) ErrorF(kFile, TC_JOB_SETUP, __LINE__, "Malloc is not successful.");
  }
}

void ConfigImageSkip::ConfigReserveOff(bool all, uint32_t lead) {
  const uint32_t n = m_dev_blocks;
  // The reserve below the top four blocks is left unprogrammed from block
  // N - max - lead on.
  const uint32_t reserve = n > m_blk_bad_max + lead ? n - m_blk_bad_max - lead : 0;
  // The reserve takes no image data: a job whose image holds data there
  // would lose it. One reaching block 0 leaves the reserve pointer nothing
  // to name.
  const bbmcore::KeptArea area{reserve, n > kTopBlocks ? n - kTopBlocks : 0, "reserve"};
  if (uint64_t{m_blk_bad_max} + lead >= n) bbmcore::KeptAreaOverlapCheck(*this, area, 0, "image's first block");
  bbmcore::KeptAreaImageCheck(*this, area);
  for (uint32_t b = 0; b < n; ++b) {
    if (b >= reserve && b + kTopBlocks < n) {
      m_flashapi_p->SectorSelectSet(SECTOR_MAP_PROG, b, 0);
    } else if (all || b + kTopBlocks > n) {  // without `all`: N - 3 .. N - 1
      m_flashapi_p->SectorSelectSet(SECTOR_MAP_PROG, b, 1);
    }
  }
  m_flashapi_p->SectorMapCommit();
}

uint32_t ConfigImageSkip::ConfigLoad() {
  void* work = nullptr;
  const uint32_t room = m_flashapi_p->WorkBufGet(&work);
  if (work == nullptr || room < (MAX_SOCKET_NUM + 1) * ConfigBytes()) {
    ErrorF(kFile, TC_NO_MEMORY, __LINE__, "Work Space not large enough, check Database !!!");
    return kConfigNotLoaded;
  }
  m_pWorkSpace = static_cast<uint8_t*>(work);
  void* dst = m_pWorkSpace;
  const uint32_t offset = m_page_sz_bytes * m_pages_per_blk * (m_dev_blocks - kTopBlocks);
  if (m_flashapi_p->ImageBufGet(offset, &dst, ConfigBytes()) < ConfigBytes()) {
    ErrorF(kFile, TC_DEVICE_SETUP, __LINE__, "The image holds no configuration image at block %u",
           m_dev_blocks - kTopBlocks);
    m_pWorkSpace = nullptr;
    return kConfigNotLoaded;
  }
  for (uint32_t j = 0; j < bbmformat::kConfigEntries; ++j)
    m_entry[j] = bbmformat::ConfigEntryGet(m_pWorkSpace, j, m_chunk_bytes);
  return bbmformat::ConfigMagicMismatch(m_pWorkSpace);
}

void ConfigImageSkip::NewDevicesNotify() {
  BBMgr_Skip::NewDevicesNotify();
  if (m_pWorkSpace == nullptr) return;
  for (uint32_t dut = 0; dut < MAX_SOCKET_NUM; ++dut) std::memcpy(Copy(dut), m_pWorkSpace, ConfigBytes());
}

void ConfigImageSkip::ConfigMapsBuild() {
  const uint32_t n = m_dev_blocks;
  uint32_t phys[MAX_SOCKET_NUM];
  for (uint32_t* map : m_pBlockMap) std::fill(map, map + n, kNoBlock);
  for (uint32_t b = 0; b + m_blk_bad_max < n; ++b) {
    BBMgr_Skip::BlockNumTranslate(b, phys);
    for (uint32_t dut = 0; dut < MAX_SOCKET_NUM; ++dut) m_pBlockMap[dut][b] = phys[dut];
  }
  // Logical N - 1 on the highest good block, N - 2 on the next below, ...
  for (uint32_t dut = 0; dut < MAX_SOCKET_NUM; ++dut)
    for (uint32_t d = 0; d < kTopBlocks; ++d) m_pBlockMap[dut][n - 1 - d] = NthGoodFromTop(dut, d, 0);
}

void ConfigImageSkip::ConfigPatch(uint32_t dut) {
  const uint32_t n = m_dev_blocks;
  uint8_t* copy = Copy(dut);
  const uint32_t reserve = n - m_blk_bad_max - kTopBlocks;
  bbmformat::ConfigReserveSet(copy, reserve < n ? m_pBlockMap[dut][reserve] : kNoBlock);
  bbmformat::ConfigBadCountSet(copy, m_bad_blk_cnt[dut]);
  for (uint32_t j = 0; j < bbmformat::kConfigEntries; ++j) {
    if (!bbmformat::ConfigEntryTranslated(m_entry[j]) || m_entry[j].block >= n) continue;
    bbmformat::ConfigEntryBlockSet(copy, j, m_chunk_bytes, m_pBlockMap[dut][m_entry[j].block]);
  }
}

void ConfigImageSkip::BlockNumTranslate(uint32_t log, uint32_t* phys) {
  for (uint32_t dut = 0; dut < MAX_SOCKET_NUM; ++dut)
    phys[dut] = m_pBlockMap[dut] != nullptr && log < m_dev_blocks ? m_pBlockMap[dut][log] : kNoBlock;
}

void ConfigImageSkip::PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t** ptr, ImagePageInfo& ipi) {
  BBMgr_Skip::PageDataGet(blk, page, mode, ptr, ipi);
  if (blk + kTopBlocks < m_dev_blocks || page >= m_config_pages || m_pWorkSpace == nullptr) return;
  mode = DATA_MODE_PER_SOCKET;
  for (uint32_t dut = 0; dut < MAX_SOCKET_NUM; ++dut) ptr[dut] = Copy(dut) + page * m_page_sz_bytes;
}
