// Scheme 116 "Generic Multiple Partition".
#include "bbm/partition/BBMgr_GenericMPF.h"

#include <cstdio>

#include "bbm/core/MarkTable.h"
#include "platform/kernel.h"

namespace {
constexpr mpf::MpfSpec kGeneric16{
    "QMP Partition %u",  // keys
    1,                   // first key number
    mpf::ProgMap::kSelectData,
    true,  // Start and Start + Length checks
    mpf::Overflow::kUnsigned,
    "Not enough blocks in partition %d on DUT%d \n",
};
}  // namespace

const mpf::MpfSpec& BBMgr_GenericMPF::kSpec = kGeneric16;

BBMgr_GenericMPF::BBMgr_GenericMPF(const BB_SCHEME_PARAMS& p, const char* unitFile)
    : MpfScheme(p, unitFile),
      m_dwPartStart{},
      m_dwPartEnd{},
      m_dwPartLength{},
      m_dwPartSize{},
      m_dwPartBadCnt{},
      m_dwBlockMap{},
      m_pSpecialBBmark(nullptr),
      m_pszStartKey{},
      m_pszEndKey{},
      m_pszLengthKey{} {}

mpf::PartitionView BBMgr_GenericMPF::View() {
  return {16,           m_dwPartStart,
          m_dwPartEnd,  m_dwPartLength,
          m_dwPartSize, {m_dwPartBadCnt[0], m_dwPartBadCnt[1], m_dwPartBadCnt[2], m_dwPartBadCnt[3]},
          m_dwBlockMap, 0};
}

int BBMgr_GenericMPF::Initialize() {
  BadBlockMgr::Initialize();
  char line[80];
  std::snprintf(line, sizeof(line), "Generic Multiple Partition was built on %s %s", __DATE__, __TIME__);
  m_flashapi_p->EventLogPost(line);
  for (uint32_t n = 0; n < 16; ++n) {
    m_pszStartKey[n] = mpf::kQmpStartKeys[n];
    m_pszEndKey[n] = mpf::kQmpEndKeys[n];
    m_pszLengthKey[n] = mpf::kQmpLengthKeys[n];
  }
  const mpf::PartitionView v = View();
  mpf::ReadTable(*this, kSpec, v, m_pszStartKey, m_pszEndKey, m_pszLengthKey);
  mpf::Validate(*this, kSpec, v);
  mpf::ApplyProgramMap(*this, kSpec, v);
  mpf::AllocMaps(*this, v);
  mpf::BuildFixedTable(*this, m_pSpecialBBmark);
  return 0;
}

int BBMgr_GenericMPF::HasSpecialBBmark() { return m_page_size <= 512 ? 1 : 0; }

void BBMgr_GenericMPF::MapBlocks() { mpf::MapBlocks(*this, kSpec, View()); }

BBMgr_GenericMPF::~BBMgr_GenericMPF() {
  platform::kernel::DebugPrintf("BBMgr_GenericMPF: dtor\n");
  mpf::FreeMaps(*this, View());
  bbmcore::MarkTableFree(m_flashapi_p, m_pSpecialBBmark);
}

BBM_REGISTER_CLASS(116, "BBMgr_GenericMPF", BBMgr_GenericMPF)
