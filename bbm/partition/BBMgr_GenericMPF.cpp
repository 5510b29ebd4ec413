// Scheme 116 "Generic Multiple Partition".
#include "bbm/partition/BBMgr_GenericMPF.h"

#include "bbm/core/MarkTable.h"
#include "platform/kernel.h"

namespace {
constexpr mpf::MpfPolicy kGeneric16 = [] {
  mpf::MpfPolicy p{};
  p.progMap = mpf::ProgMap::kSelectData;
  p.checkStartLength = true;
  return p;
}();
}  // namespace

// Bound to a constexpr object, so the reference is constant-initialized and already valid when
// static initializers in other units run.
const mpf::MpfPolicy& BBMgr_GenericMPF::kMpfPolicy = kGeneric16;

BBMgr_GenericMPF::BBMgr_GenericMPF(const BB_SCHEME_PARAMS& p, const char* unitFile) : MpfScheme(p, unitFile) {}

int BBMgr_GenericMPF::Initialize() {
  BadBlockMgr::Initialize();
  EventLogF("Generic Multiple Partition was built on %s %s", __DATE__, __TIME__);
  mpf::SetUp16(*this, kMpfPolicy, *this);
  // Built at every page size; HasSpecialBBmark decides whether it is reported, giving 1 for a
  // 512-byte main area and 0 for a 2048-byte one.
  mpf::BuildFixedTable(*this, m_pSpecialBBmark);
  return 0;
}

int BBMgr_GenericMPF::HasSpecialBBmark() { return m_page_size <= 512 ? 1 : 0; }

BBMgr_GenericMPF::~BBMgr_GenericMPF() {
  platform::kernel::DebugPrintf("BBMgr_GenericMPF: dtor\n");
  mpf::Release16(*this, *this);
}

BBM_REGISTER_CLASS(116, "BBMgr_GenericMPF", BBMgr_GenericMPF)
