#include "bbm/skip/BBMgr_Skip_Partition_OMAP_boot.h"

#include <cstring>

#include "platform/kernel.h"

BBMgr_SkipMPF_OMAP::~BBMgr_SkipMPF_OMAP() {
  platform::kernel::DebugPrintf("BBMgr_SkipMPF_OMAP: dtor\n");
  mpf::Release(*this, m_dwBlockMap, m_pSpecialBBmark);
}

int BBMgr_SkipMPF_OMAP::Initialize() {
  const int r = BBMgr_Skip::Initialize();
  mpf::ReadCount(*this, "SMP Partition Number", kMax, m_num_partitions);
  const mpf::PartitionView v = View();
  mpf::ReadTable(*this, kMpfPolicy, v);
  // The boot area: every block but its last carries block 0.
  m_dwPartLength[0] = m_dwPartSize[0] - 1;
  mpf::Validate(*this, kMpfPolicy, v);
  for (uint32_t b = m_dwPartStart[0]; b < m_dwPartEnd[0]; ++b) m_flashapi_p->SectorSelectSet(SECTOR_MAP_PROG, b, 1);
  mpf::ApplyProgramMap(*this, kMpfPolicy, v, m_dwPartGap);
  mpf::AllocMaps(*this, v);
  const uint32_t block = m_pages_per_blk * m_page_sz_bytes;
  void* work = nullptr;
  const uint32_t have = m_flashapi_p->WorkBufGet(&work);
  if (work == nullptr || have < block) {
    ErrorF(TC_NO_MEMORY, __LINE__, "Work Space of %u bytes does not hold one block of %u bytes.", have, block);
  }
  m_pBlock0 = static_cast<uint8_t*>(work);
  std::memset(m_pBlock0, 0xFF, block);
  void* dst = m_pBlock0;
  m_flashapi_p->ImageBufGet(0, &dst, block);
  return r;
}

void BBMgr_SkipMPF_OMAP::PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t** ptr,
                                     ImagePageInfo& ipi) {
  MpfScheme::PageDataGet(blk, page, mode, ptr, ipi);
  if (m_pBlock0 == nullptr || m_num_partitions == 0 || blk > m_dwPartEnd[0]) return;
  uint8_t* copy = m_pBlock0 + size_t{page} * m_page_sz_bytes;
  // A socket left out of the page, or without a block for it (a shared page
  // stays shared for a socket that is off), stays out.
  const bool shared = mode == DATA_MODE_SHARED, data = ptr[0] != nullptr;
  mode = DATA_MODE_PER_SOCKET;
  for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) {
    const bool none = m_dwBlockMap[i] != nullptr && m_dwBlockMap[i][blk] == kNoBlock;
    ptr[i] = (shared ? data : ptr[i] != nullptr) && !none ? copy : nullptr;
  }
}

BBM_REGISTER_CLASS(120, "BBMgr_Skip_Partition_OMAP_boot", BBMgr_SkipMPF_OMAP)
