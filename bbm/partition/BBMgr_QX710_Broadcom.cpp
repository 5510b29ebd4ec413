#include "bbm/partition/BBMgr_QX710_Broadcom.h"

#include <algorithm>

#include "platform/kernel.h"

namespace {
constexpr const mpf::MpfPolicy& kXor16 = mpf::kGapsDut;
constexpr uint32_t kXor = 0x1FC00000u;
constexpr uint32_t kWindow = 0x20000000u;  // the 512 MiB the system view spans
}  // namespace

const mpf::MpfPolicy& BBMgr_QX710_Broadcom::kMpfPolicy = kXor16;

BBMgr_QX710_Broadcom::BBMgr_QX710_Broadcom(const BB_SCHEME_PARAMS& p)
    : MpfScheme(p, BBM_SRC_FILE("BBMgr_QX710_Broadcom")), m_dwStartOffset(0), m_pdwXorBadList{}, m_dwXorBadCnt{} {}

// Unsigned 32-bit arithmetic throughout, as the system's address window has it.
uint32_t BBMgr_QX710_Broadcom::ToSystem(uint32_t device) const {
  const uint32_t b = BlockBytes();
  return ((device * b ^ kXor) - m_dwStartOffset) / b;
}

uint32_t BBMgr_QX710_Broadcom::ToDevice(uint32_t system) const {
  const uint32_t b = BlockBytes();
  return ((system * b + m_dwStartOffset) ^ kXor) / b;
}

void BBMgr_QX710_Broadcom::StartOffsetSet() {
  const uint32_t size = BlockBytes() * m_dev_blocks;
  m_dwStartOffset = size <= 0x08000000u ? 0x18000000u : size <= 0x10000000u ? 0x10000000u : 0;
}

int BBMgr_QX710_Broadcom::Initialize() {
  BadBlockMgr::Initialize();
  mpf::ReadTable16(*this, kMpfPolicy, *this);
  StartOffsetSet();
  platform::kernel::DebugPrintf("m_dev_blocks = %d, m_dwStartOffset = 0x%4X\n", static_cast<int>(m_dev_blocks),
                                static_cast<unsigned>(m_dwStartOffset));
  // A partition starting beyond the window would get only its first block.
  for (uint32_t n = 0; n < 16; ++n) {
    if (IsPartitionUsed(n) && m_dwPartStart[n] >= kWindow / BlockBytes()) {
      ErrorF(TC_JOB_SETUP, __LINE__,
             "Partition table not supported: QMP Partition %u starts beyond the remapped window.",
             static_cast<unsigned>(n + 1));
    }
  }
  mpf::Prepare16(*this, kMpfPolicy, *this);
  for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) {
    if (m_pdwXorBadList[i] != nullptr) continue;
    // One entry more than the limit: the framework lists that many.
    m_pdwXorBadList[i] = static_cast<uint32_t*>(m_flashapi_p->MemAlloc(4 * (m_blk_bad_max + 1)));
    if (m_pdwXorBadList[i] == nullptr) ErrorF(TC_NO_MEMORY, __LINE__, "No enough memory m_pdwXorBadList");
  }
  return 0;
}

namespace {
uint32_t SystemToDevice(const BadBlockMgr& s, uint32_t system) {
  return static_cast<const BBMgr_QX710_Broadcom&>(s).ToDevice(system);
}
}  // namespace

void BBMgr_QX710_Broadcom::MapBlocks() {
  StartOffsetSet();
  for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) {
    m_dwXorBadCnt[i] = 0;
    if (m_pdwXorBadList[i] == nullptr || m_bad_blk_list_p[i] == nullptr) continue;
    const uint32_t n = std::min(m_bad_blk_cnt[i], m_blk_bad_max + 1);
    for (uint32_t j = 0; j < n; ++j) m_pdwXorBadList[i][j] = ToSystem(m_bad_blk_list_p[i][j].bad_blk);
    std::sort(m_pdwXorBadList[i], m_pdwXorBadList[i] + n);
    m_dwXorBadCnt[i] = n;
  }
  mpf::MapBlocks(*this, kMpfPolicy, View(), m_pdwXorBadList, m_dwXorBadCnt, SystemToDevice);
}

BBMgr_QX710_Broadcom::~BBMgr_QX710_Broadcom() {
  platform::kernel::DebugPrintf("BBMgr_QX710_Broadcom: dtor\n");
  mpf::Release16(*this, *this);
  for (uint32_t*& list : m_pdwXorBadList) {
    if (list != nullptr) m_flashapi_p->MemFree(list);
    list = nullptr;
  }
}

BBM_REGISTER_CLASS(86, "BBMgr_QX710_Broadcom", BBMgr_QX710_Broadcom)
