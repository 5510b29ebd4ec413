// Scheme 115 "Qualcomm Multiple Partition v2.1"; two further ids build it.
#include "bbm/partition/BBMgr_QualcommMPF_21.h"

#include <new>

#include "bbm/core/MarkTable.h"
#include "platform/kernel.h"

namespace {
constexpr mpf::MpfSpec kQmp21{
    "QMP Partition %u",  // keys
    0,                   // first key number
    mpf::ProgMap::kDataWindow,
    false,  // Start and Start + Length checks
    mpf::Overflow::kSigned,
    "Not enough blocks in partition %d on DUT%d \n",
};
}  // namespace

const mpf::MpfSpec& BBMgr_QualcommMPF_21::kSpec = kQmp21;

BBMgr_QualcommMPF_21::BBMgr_QualcommMPF_21(const BB_SCHEME_PARAMS& p, const char* unitFile)
    : MpfScheme(p, unitFile),
      m_num_partitions(0),
      m_dwDataOffset(0),
      m_dwDataOffsetBlks(0),
      m_pdwPartStart(nullptr),
      m_pdwPartEnd(nullptr),
      m_pdwPartLength(nullptr),
      m_pdwPartSize(nullptr),
      m_pdwPartBadCnt{},
      m_dwBlockMap{},
      m_pSpecialBBmark(nullptr) {}

mpf::PartitionView BBMgr_QualcommMPF_21::View() {
  return {m_pdwPartStart != nullptr ? m_num_partitions : 0,
          m_pdwPartStart,
          m_pdwPartEnd,
          m_pdwPartLength,
          m_pdwPartSize,
          {m_pdwPartBadCnt[0], m_pdwPartBadCnt[1], m_pdwPartBadCnt[2], m_pdwPartBadCnt[3]},
          m_dwBlockMap,
          m_dwDataOffsetBlks};
}

void BBMgr_QualcommMPF_21::FreeArrays() {
  uint32_t** arrays[] = {&m_pdwPartStart,     &m_pdwPartEnd,       &m_pdwPartLength,    &m_pdwPartSize,
                         &m_pdwPartBadCnt[0], &m_pdwPartBadCnt[1], &m_pdwPartBadCnt[2], &m_pdwPartBadCnt[3]};
  for (uint32_t** a : arrays) {
    delete[] * a;
    *a = nullptr;
  }
}

int BBMgr_QualcommMPF_21::Initialize() {
  BadBlockMgr::Initialize();
  SFValueGetPrivate("QMP Max Partitions", &m_num_partitions, __LINE__, UnitFile());
  if (m_num_partitions == 0) {
    ErrorF(TC_JOB_SETUP, __LINE__, "Image Error: Number of Partitions set to 0.");
    return 1;
  }
  // More partitions than blocks cannot be a table of this device; refused
  // before the arrays are sized by it.
  if (m_num_partitions > m_dev_blocks) {
    ErrorF(TC_JOB_SETUP, __LINE__, "Partition table not supported: QMP Max Partitions exceeds the block count.");
    return 1;
  }
  SFValueGetPrivate("QMP Data Offset", &m_dwDataOffset, __LINE__, UnitFile());
  FreeArrays();
  uint32_t** arrays[] = {&m_pdwPartStart,     &m_pdwPartEnd,       &m_pdwPartLength,    &m_pdwPartSize,
                         &m_pdwPartBadCnt[0], &m_pdwPartBadCnt[1], &m_pdwPartBadCnt[2], &m_pdwPartBadCnt[3]};
  for (uint32_t** a : arrays) {
    *a = new (std::nothrow) uint32_t[m_num_partitions]();
    if (*a == nullptr) {
      FreeArrays();
      ErrorF(TC_NO_MEMORY, __LINE__, "No enough memory m_pdwPartStart");
      return 1;
    }
  }
  const uint32_t blockUnits = m_pages_per_blk * (m_page_size + m_spare_sz_words);
  if (blockUnits == 0 || m_dwDataOffset % blockUnits != 0) {
    ErrorF(TC_JOB_SETUP, __LINE__, "This algorithm only supports data beginning at a block offset.");
    return 1;
  }
  m_dwDataOffsetBlks = m_dwDataOffset / blockUnits;

  const mpf::PartitionView v = View();
  mpf::ReadTable(*this, kSpec, v);
  mpf::Validate(*this, kSpec, v);
  mpf::ApplyProgramMap(*this, kSpec, v);
  mpf::AllocMaps(*this, v);
  mpf::BuildPositionTable(*this, m_pSpecialBBmark);
  return 0;
}

BBMgr_QualcommMPF_21::~BBMgr_QualcommMPF_21() {
  platform::kernel::DebugPrintf("BBMgr_QualcommMPF_21: dtor\n");
  FreeArrays();
  mpf::FreeMaps(*this, View());
  bbmcore::MarkTableFree(m_flashapi_p, m_pSpecialBBmark);
}

BBM_REGISTER_CLASS(115, "BBMgr_QualcommMPF_21", BBMgr_QualcommMPF_21)
