// Scheme 153 "Multiple Parition Skip for MLC": the sixteen partitions of
// scheme 26 with a 64-code mark table from the mark settings; in program
// jobs an all-0xFF image page is left erased instead of programmed.
#include <cstring>
#include <new>

#include "bbm/core/BlankPageSkip.h"
#include "bbm/partition/BBMgr_Qualcomm.h"
#include "bbm/partition/MpfCore.h"
#include "platform/kernel.h"

class BBMgr_SkipMPF_MLC : public mpf::MpfScheme<BBMgr_SkipMPF_MLC, BBMgr_Qualcomm>, public mpf::Mpf16Members {
 public:
  static constexpr const mpf::MpfPolicy& kMpfPolicy = mpf::kGapsDut;

  explicit BBMgr_SkipMPF_MLC(const BB_SCHEME_PARAMS& p)
      : MpfScheme(p, BBM_SRC_FILE("BBMgr_SkipMPF_MLC")), m_pRefPage(new (std::nothrow) uint8_t[m_page_sz_bytes]) {
    if (m_pRefPage == nullptr) ErrorF(TC_NO_MEMORY, __LINE__, "No enough memory m_pRefPage");
    std::memset(m_pRefPage, 0xFF, m_page_sz_bytes);
  }
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return New<BBMgr_SkipMPF_MLC>(p); }

  int Initialize() override {
    BadBlockMgr::Initialize();
    mpf::SetUp16(*this, kMpfPolicy, *this);
    mpf::BuildTrioTable(*this, m_pSpecialBBmark, 64);
    return 0;
  }
  void PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t** ptr, ImagePageInfo& ipi) override {
    MpfScheme::PageDataGet(blk, page, mode, ptr, ipi);
    bbmcore::SkipBlankProgramPage(*this, m_pRefPage, blk, page, ptr);
  }
  ~BBMgr_SkipMPF_MLC() override {
    platform::kernel::DebugPrintf("BBMgr_SkipMPF_MLC: dtor\n");
    mpf::Release16(*this, *this);
    delete[] m_pRefPage;
  }

  uint8_t* m_pRefPage;  // an erased image page, main and spare
};

BBM_REGISTER_CLASS(153, "BBMgr_SkipMPF_MLC", BBMgr_SkipMPF_MLC)
