// Scheme 115 "Qualcomm Multiple Partition v2.1"; two further ids build it.
#include "bbm/partition/BBMgr_QualcommMPF_21.h"

#include "platform/kernel.h"

namespace {
constexpr const mpf::MpfPolicy& kQmp21 = mpf::kV21Dut;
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
