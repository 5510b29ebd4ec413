// Scheme 26 "Qualcomm Multiple Partition style"; eight further ids build it.
#include "bbm/partition/BBMgr_QualcommMPF.h"

#include "bbm/core/MarkTable.h"
#include "platform/kernel.h"

const mpf::MpfPolicy& BBMgr_QualcommMPF::kMpfPolicy = mpf::kGapsSkt;

BBMgr_QualcommMPF::BBMgr_QualcommMPF(const BB_SCHEME_PARAMS& p, const char* unitFile) : MpfScheme(p, unitFile) {}

int BBMgr_QualcommMPF::Initialize() {
  BadBlockMgr::Initialize();
  mpf::SetUp16(*this, kMpfPolicy, *this);
  mpf::BuildTrioTableForPages(*this, m_pSpecialBBmark, true);
  return 0;
}

BBMgr_QualcommMPF::~BBMgr_QualcommMPF() {
  platform::kernel::DebugPrintf("BBMgr_QualcommMPF: dtor\n");
  mpf::Release16(*this, *this);
}

BBM_REGISTER_CLASS(26, "BBMgr_QualcommMPF", BBMgr_QualcommMPF)
