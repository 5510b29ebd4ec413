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

BBMgr_QualcommMPF::BBMgr_QualcommMPF(const BB_SCHEME_PARAMS& p, const char* unitFile) : MpfScheme(p, unitFile) {}

int BBMgr_QualcommMPF::Initialize() {
  BadBlockMgr::Initialize();
  mpf::SetUp16(*this, kSpec, *this);
  const uint32_t mainBytes = m_dev_word_size * m_page_size;
  if (mainBytes != 512 && mainBytes != 2048 && mainBytes != 4096 && mainBytes != 8192) {
    ErrorF(TC_JOB_SETUP, __LINE__, "Page Size is not supported");
    return 1;
  }
  mpf::BuildTrioTable(*this, m_pSpecialBBmark);
  return 0;
}

BBMgr_QualcommMPF::~BBMgr_QualcommMPF() {
  platform::kernel::DebugPrintf("BBMgr_QualcommMPF: dtor\n");
  mpf::Release16(*this, *this);
}

BBM_REGISTER_CLASS(26, "BBMgr_QualcommMPF", BBMgr_QualcommMPF)
