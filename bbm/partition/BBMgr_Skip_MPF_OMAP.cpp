// Scheme 217 "Qualcomm Multiple Partition style" (the display name of id 26
// too): the sixteen partitions of scheme 26 with a mark table of 16, 64 or
// 224 codes by main-area size.
#include "bbm/partition/BBMgr_Qualcomm.h"
#include "bbm/partition/MpfCore.h"
#include "platform/kernel.h"

class BBMgr_Skip_MPF_OMAP : public mpf::MpfScheme<BBMgr_Skip_MPF_OMAP, BBMgr_Qualcomm>, public mpf::Mpf16Members {
 public:
  static constexpr const mpf::MpfPolicy& kMpfPolicy = mpf::kGapsSkt;

  explicit BBMgr_Skip_MPF_OMAP(const BB_SCHEME_PARAMS& p) : MpfScheme(p, BBM_SRC_FILE("BBMgr_Skip_MPF_OMAP")) {}
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return New<BBMgr_Skip_MPF_OMAP>(p); }

  int Initialize() override {
    BadBlockMgr::Initialize();
    mpf::SetUp16(*this, kMpfPolicy, *this);
    // A main area of another size would get a table without codes.
    const uint32_t mainBytes = m_page_size * m_dev_word_size;
    const uint32_t entries = mainBytes == 512 ? 16 : mainBytes == 2048 ? 64 : mainBytes == 4096 ? 224 : 0;
    if (entries == 0) ErrorF(TC_JOB_SETUP, __LINE__, "Page Size is not supported");
    mpf::BuildTrioTable(*this, m_pSpecialBBmark, entries);
    return 0;
  }
  ~BBMgr_Skip_MPF_OMAP() override {
    platform::kernel::DebugPrintf("BBMgr_Skip_MPF_OMAP: dtor\n");
    mpf::Release16(*this, *this);
  }
};

BBM_REGISTER_CLASS(217, "BBMgr_Skip_MPF_OMAP", BBMgr_Skip_MPF_OMAP)
