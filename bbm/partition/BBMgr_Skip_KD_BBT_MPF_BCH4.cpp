// Scheme 309 "Skip KD BBT MPF BCH4": the KD partition model on parts with
// 2,048-word main areas, marks read at spare byte 48, a host work space of
// at least 0x8400 bytes, and logical blocks N-1 and N-2 on each socket's two
// highest good blocks. It computes no code and writes no table of its own.
#include "bbm/BBMgr_Skip.h"
#include "bbm/partition/KdPartitions.h"
#include "platform/kernel.h"

namespace {
constexpr uint32_t kMarkOffset = 48;
constexpr uint32_t kWorkSpace = 0x8400;
}  // namespace

class BBMgr_Skip_KD_BBT_MPF_BCH4 : public mpf::MpfScheme<BBMgr_Skip_KD_BBT_MPF_BCH4, BBMgr_Skip>,
                                   public mpf::KdMembers {
 public:
  static constexpr const mpf::MpfPolicy& kMpfPolicy = mpf::kKdPolicy;

  explicit BBMgr_Skip_KD_BBT_MPF_BCH4(const BB_SCHEME_PARAMS& p)
      : MpfScheme(p, BBM_SRC_FILE("BBMgr_Skip_KD_BBT_MPF_BCH4")) {
    if (m_page_size != 2048) ErrorF(TC_JOB_SETUP, __LINE__, "Not supported NAND GEOMETRY ");
    m_bb_mark_offset = kMarkOffset;
  }
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return New<BBMgr_Skip_KD_BBT_MPF_BCH4>(p); }

  int Initialize() override {
    mpf::SetUpKd(*this, *this);
    void* work = nullptr;
    if (m_flashapi_p->WorkBufGet(&work) < kWorkSpace) {
      ErrorF(TC_NO_MEMORY, __LINE__, "Work Space not large enough, check Database !!!");
    }
    return 0;
  }
  BBMARK_STYLE_E BB_QueryStyle() override { return BBMARK_DEFAULT; }

  // The partition maps, then N-1 and N-2 on the two highest good blocks.
  void MapBlocks() {
    mpf::MapBlocks(*this, kMpfPolicy, View());
    mpf::KdTopBlocks(*this, *this);
  }

  ~BBMgr_Skip_KD_BBT_MPF_BCH4() override {
    platform::kernel::DebugPrintf("BBMgr_Skip_KD_BBT_MPF_BCH4: dtor\n");
    mpf::Release(*this, m_dwBlockMap, m_pSpecialBBmark);
  }
};

BBM_REGISTER_CLASS(309, "BBMgr_Skip_KD_BBT_MPF_BCH4", BBMgr_Skip_KD_BBT_MPF_BCH4)
