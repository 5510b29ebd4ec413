// Scheme 115 "Qualcomm Multiple Partition v2.1"; two further ids build it.
#include "bbm/partition/BBMgr_QualcommMPF_21.h"

#include "platform/kernel.h"

namespace {
constexpr mpf::MpfPolicy kQmp21{
    "QMP Partition %u",  // keys
    0,                   // first key number
    mpf::ProgMap::kDataWindow,
    false,  // Start and Start + Length checks
    mpf::Overflow::kSigned,
    "Not enough blocks in partition %d on DUT%d \n",
};
}  // namespace

const mpf::MpfPolicy& BBMgr_QualcommMPF_21::kMpfPolicy = kQmp21;

BBMgr_QualcommMPF_21::BBMgr_QualcommMPF_21(const BB_SCHEME_PARAMS& p, const char* unitFile) : MpfScheme(p, unitFile) {}

int BBMgr_QualcommMPF_21::Initialize() {
  BadBlockMgr::Initialize();
  mpf::SetUp21(*this, kMpfPolicy, *this);
  mpf::BuildPositionTable(*this, m_pSpecialBBmark);
  return 0;
}

BBMgr_QualcommMPF_21::~BBMgr_QualcommMPF_21() {
  platform::kernel::DebugPrintf("BBMgr_QualcommMPF_21: dtor\n");
  mpf::Release21(*this, *this);
}

BBM_REGISTER_CLASS(115, "BBMgr_QualcommMPF_21", BBMgr_QualcommMPF_21)
