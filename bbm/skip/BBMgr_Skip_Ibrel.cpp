#include "bbm/skip/BBMgr_Skip_Ibrel.h"

#include <cstring>

#include "bbm/codec/BchCodes.h"
#include "bbm/partition/MpfCore.h"
#include "frame/ByteOrder.h"

namespace {
const char* const kFile = BBM_SRC_FILE("BBMgr_Skip_Ibrel");
constexpr uint32_t kMagic = 0xB005F1ADu;
constexpr uint32_t kEntryAt = 8;
constexpr uint32_t kEntryBytes = 28;
constexpr uint32_t kSectorBytes = 512;
constexpr uint32_t kEccBytes = 13;
const char* const kNames[BBMgr_Skip_Ibrel::kNamed] = {"boot1", "boot2", "ctrl",  "nvdata", "k0",
                                                      "k1",    "root0", "root1", "IbrelFS"};
// The gap rule of the partition core: below each used partition's data run,
// above the last one's.
constexpr mpf::MpfPolicy kGaps = [] {
  mpf::MpfPolicy p{};
  p.overflowText = nullptr;
  return p;
}();
}  // namespace

BBMgr_Skip_Ibrel::BBMgr_Skip_Ibrel(const BB_SCHEME_PARAMS& p) : BBMgr_Skip(p, kFile) {}

BBMgr_Skip_Ibrel::~BBMgr_Skip_Ibrel() {
  SocketPagesFree(m_pPage);
  if (m_pHead != nullptr) m_flashapi_p->MemFree(m_pHead);
  m_pHead = nullptr;
}

int BBMgr_Skip_Ibrel::Initialize() {
  const int result = BBMgr_Skip::Initialize();
  for (uint32_t n = 0; n < kPartitions; ++n) {
    m_start[n] = m_end[n] = mpf::kUnused;
    m_length[n] = 0;
    m_flashapi_p->SFValueGet(mpf::kQmpKeys.start[n], &m_start[n]);
    m_flashapi_p->SFValueGet(mpf::kQmpKeys.end[n], &m_end[n]);
    m_flashapi_p->SFValueGet(mpf::kQmpKeys.length[n], &m_length[n]);
    m_size[n] = m_end[n] - m_start[n] + 1;
  }
  // The table's own check comes first, so a table with a hole or an overlap
  // gets its lines and error 40 rather than the partition core's refusal.
  for (uint32_t j = 0; j + 1 < kPartitions; ++j) {
    if (m_start[j] == mpf::kUnused || m_start[j + 1] == mpf::kUnused) break;
    if (m_start[j + 1] != m_end[j] + 1) {
      EventLogF("BBMgr_Skip_Ibrel::Initialize===> Partition table check failed!");
      EventLogF("Partition %d start %d not contiguous with Parition %d end %d\n", static_cast<int>(j + 1),
                static_cast<int>(m_start[j + 1]), static_cast<int>(j), static_cast<int>(m_end[j]));
      ErrorF(TC_ADDR_RANGE, __LINE__, nullptr);
      return 1;
    }
  }
  // The header names nine partitions: each must be given.
  for (uint32_t n = 0; n < kNamed; ++n) {
    if (m_start[n] == mpf::kUnused || m_end[n] == mpf::kUnused) {
      ErrorF(TC_JOB_SETUP, __LINE__, "QMP Partition %u is not set: the partition header names %u partitions.", n + 1,
             kNamed);
      return 1;
    }
  }
  const mpf::PartitionView view{kPartitions, m_start, m_end, m_length, m_size, {}, nullptr, 0};
  mpf::Validate(*this, kGaps, view);
  mpf::ApplyProgramMap(*this, kGaps, view, m_gap);

  m_block_bytes = m_pages_per_blk * m_mainarea_sz_bytes;
  m_flashapi_p->SectorSelectSet(SECTOR_MAP_PROG, 0, 1);
  m_flashapi_p->SectorMapCommit();

  if (m_pHead == nullptr) {
    // 1,812 bytes, the headers zeroed.
    m_pHead = static_cast<uint8_t*>(m_flashapi_p->MemAlloc(1812));
    if (m_pHead == nullptr) {
      ErrorF(TC_JOB_SETUP, __LINE__, "Not enough memory for the partition headers");
      return 1;
    }
    std::memset(m_pHead, 0, MAX_SOCKET_NUM * kHeadBytes);
  }
  if (m_pPage[0] == nullptr) SocketPagesAlloc(m_pPage, m_dev_page_sz_bytes + 100, __LINE__);
  return result;
}

bool BBMgr_Skip_Ibrel::BadBlocksReadNotify() {
  if (BBMgr_Skip::BadBlocksReadNotify()) return true;
  GenerateHead();
  return false;
}

void BBMgr_Skip_Ibrel::GenerateHead() {
  if (m_pHead == nullptr) return;
  uint32_t first[MAX_SOCKET_NUM], last[MAX_SOCKET_NUM];
  uint32_t start[MAX_SOCKET_NUM] = {}, size[MAX_SOCKET_NUM] = {};
  for (uint32_t j = 0; j < kNamed; ++j) {
    BlockNumTranslate(m_start[j], first);
    BlockNumTranslate(m_end[j], last);
    for (uint32_t dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
      uint8_t* head = m_pHead + dut * kHeadBytes;
      if (j == 0) {
        std::memset(head, 0, kHeadBytes);
        PutLE32(head, kMagic);
        PutLE32(head + 4, kNamed);
        start[dut] = first[dut] * m_block_bytes;
        size[dut] = (last[dut] - first[dut] + 1) * m_block_bytes;
      } else {
        start[dut] += size[dut];
        size[dut] = (last[dut] - start[dut] / m_block_bytes + 1) * m_block_bytes;
      }
      uint8_t* e = head + kEntryAt + j * kEntryBytes;
      PutLE32(e, start[dut]);
      PutLE32(e + 4, m_length[j] * m_block_bytes);
      PutLE32(e + 8, size[dut]);
      std::strncpy(reinterpret_cast<char*>(e + 12), kNames[j], 16);
    }
  }
}

void BBMgr_Skip_Ibrel::PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t** ptr, ImagePageInfo& ipi) {
  BBMgr_Skip::PageDataGet(blk, page, mode, ptr, ipi);
  if (blk != 0 || page != 0 || m_pHead == nullptr || m_pPage[0] == nullptr) return;
  const uint32_t main = m_mainarea_sz_bytes;
  const uint32_t spareStep = m_spare_sz_bytes / 4;
  for (uint32_t dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
    uint8_t* page0 = m_pPage[dut];
    std::memset(page0, 0xFF, m_dev_page_sz_bytes);
    std::memcpy(page0, m_pHead + dut * kHeadBytes, kHeadBytes);
    uint8_t* spare = page0 + main;
    spare[1] = 0x85;
    spare[2] = 0x19;
    for (uint32_t k = 0; k < 4 && (k + 1) * kSectorBytes <= main && 3 + k * spareStep + kEccBytes <= m_spare_sz_bytes;
         ++k)
      bchcodes::bch_ecc(page0 + k * kSectorBytes, spare + 3 + k * spareStep);
    ptr[dut] = page0;
  }
  mode = DATA_MODE_PER_SOCKET;
}

BBM_REGISTER_CLASS(267, "BBMgr_Skip_Ibrel", BBMgr_Skip_Ibrel)
