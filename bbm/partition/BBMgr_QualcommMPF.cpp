// Scheme 26 "Qualcomm Multiple Partition style"; eight further ids build it.
#include "bbm/partition/BBMgr_QualcommMPF.h"

#include "bbm/core/MarkTable.h"
#include "platform/kernel.h"

namespace {
constexpr mpf::MpfSpec kQmp16{
    "QMP Partition %u",  // keys
    1,                   // first key number
    mpf::ProgMap::kGaps,
    false,  // Start and Start + Length checks
    mpf::Overflow::kUnsigned,
    "Not enough blocks in partition %d on SKT %d \n",
};
}  // namespace

const mpf::MpfSpec& BBMgr_QualcommMPF::kSpec = kQmp16;

BBMgr_QualcommMPF::BBMgr_QualcommMPF(const BB_SCHEME_PARAMS& p, const char* unitFile)
    : MpfScheme(p, unitFile),
      m_dwPartStart{},
      m_dwPartEnd{},
      m_dwPartLength{},
      m_dwPartSize{},
      m_dwPartBadCnt{},
      m_dwPartGap{},
      m_dwBlockMap{},
      m_pSpecialBBmark(nullptr),
      m_pszStartKey{},
      m_pszEndKey{},
      m_pszLengthKey{} {}

mpf::PartitionView BBMgr_QualcommMPF::View() {
  return {16,           m_dwPartStart,
          m_dwPartEnd,  m_dwPartLength,
          m_dwPartSize, {m_dwPartBadCnt[0], m_dwPartBadCnt[1], m_dwPartBadCnt[2], m_dwPartBadCnt[3]},
          m_dwBlockMap, 0};
}

int BBMgr_QualcommMPF::Initialize() {
  BadBlockMgr::Initialize();
  for (uint32_t n = 0; n < 16; ++n) {
    m_pszStartKey[n] = mpf::kQmpStartKeys[n];
    m_pszEndKey[n] = mpf::kQmpEndKeys[n];
    m_pszLengthKey[n] = mpf::kQmpLengthKeys[n];
  }
  const mpf::PartitionView v = View();
  mpf::ReadTable(*this, kSpec, v, m_pszStartKey, m_pszEndKey, m_pszLengthKey);
  mpf::Validate(*this, kSpec, v);
  mpf::ApplyProgramMap(*this, kSpec, v, m_dwPartGap);
  mpf::AllocMaps(*this, v);
  const uint32_t mainBytes = m_dev_word_size * m_page_size;
  if (mainBytes != 512 && mainBytes != 2048 && mainBytes != 4096 && mainBytes != 8192) {
    ErrorF(TC_JOB_SETUP, __LINE__, "Page Size is not supported");
    return 1;
  }
  mpf::BuildTrioTable(*this, m_pSpecialBBmark);
  return 0;
}

void BBMgr_QualcommMPF::MapBlocks() { mpf::MapBlocks(*this, kSpec, View()); }

BBMgr_QualcommMPF::~BBMgr_QualcommMPF() {
  platform::kernel::DebugPrintf("BBMgr_QualcommMPF: dtor\n");
  mpf::FreeMaps(*this, View());
  bbmcore::MarkTableFree(m_flashapi_p, m_pSpecialBBmark);
}

BBM_REGISTER_CLASS(26, "BBMgr_QualcommMPF", BBMgr_QualcommMPF)
