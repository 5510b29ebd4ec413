// Scheme 243 "Multi bad block scheme multi partition style": up to sixteen
// partitions in three consecutive groups: the first written block for block
// with bad blocks left out, the second block for block in pairs with a pair
// holding a bad block left out, the rest skipping bad blocks inside each
// partition as id 26 does. "ALG_MBBS: BBS 0 partition" and "... BBS 1
// partition" name the last partition of the first two groups.
#include <cstdio>

#include "bbm/partition/BBMgr_Qualcomm.h"
#include "bbm/partition/MbbsPartitions.h"
#include "bbm/partition/MpfCore.h"
#include "platform/kernel.h"

class BBMgr_MBBS_MPF : public mpf::MpfScheme<BBMgr_MBBS_MPF, BBMgr_Qualcomm>, public mpf::Mpf16Members {
 public:
  static constexpr const mpf::MpfPolicy& kMpfPolicy = mpf::kMbbsPolicy;

  explicit BBMgr_MBBS_MPF(const BB_SCHEME_PARAMS& p) : MpfScheme(p, BBM_SRC_FILE("BBMgr_MBBS_MPF")) {}
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return New<BBMgr_MBBS_MPF>(p); }

  int Initialize() override {
    BadBlockMgr::Initialize();
    for (uint32_t n = 0; n < 16; ++n) mpf::ReadMbbsPartition(*this, *this, n, 2);
    for (uint32_t k = 0; k < 2; ++k) {
      char key[40];
      std::snprintf(key, sizeof(key), "ALG_MBBS: BBS %u partition", static_cast<unsigned>(k));
      m_flashapi_p->SFValueGet(key, &m_dwBBS[k]);
      m_flashapi_p->SectorMapCommit();
    }
    // Groups the layout can place: in range, in order, every partition of
    // the first two in use, pairs whole.
    if (m_dwBBS[0] > 15 || m_dwBBS[1] > 15) ErrorF(TC_JOB_SETUP, __LINE__, "ALG_MBBS: BBS partition above 15.");
    if (m_dwBBS[1] < m_dwBBS[0]) {
      ErrorF(TC_JOB_SETUP, __LINE__, "ALG_MBBS: BBS 1 partition below BBS 0 partition.");
    }
    for (uint32_t n = 0; n <= m_dwBBS[1]; ++n) {
      const int group = n <= m_dwBBS[0] ? 1 : 2;
      if (!IsPartitionUsed(n)) {
        ErrorF(TC_JOB_SETUP, __LINE__, "ALG_MBBS: partition %d of bad block group %d is not used.", static_cast<int>(n),
               group);
      }
      if (group == 2 && m_dwPartSize[n] % 2 != 0) {
        ErrorF(TC_JOB_SETUP, __LINE__, "ALG_MBBS: partition %d of bad block group 2 has an odd size.",
               static_cast<int>(n));
      }
    }
    for (uint32_t n = 0; n < 16; ++n) {
      m_placement[n] = n <= m_dwBBS[0]   ? mpf::Placement::kInPlace
                       : n <= m_dwBBS[1] ? mpf::Placement::kInPlacePairs
                                         : mpf::Placement::kSkip;
    }
    // Validate would refuse partition 1 inside partition 0, which this
    // scheme serves; the gap map and the maps need only partitions on the
    // device (Size 0 at block 0 puts End, Start + Size - 1, past it).
    for (uint32_t n = 0; n < 16; ++n) {
      if (IsPartitionUsed(n) &&
          (uint64_t{m_dwPartStart[n]} + m_dwPartSize[n] > m_dev_blocks || m_dwPartEnd[n] >= m_dev_blocks)) {
        ErrorF(TC_JOB_SETUP, __LINE__, "Partition End Address exceeds device size.");
      }
    }
    mpf::ApplyProgramMap(*this, kMpfPolicy, Mpf16Members::View(), m_dwPartGap);
    mpf::AllocMaps(*this, Mpf16Members::View());
    mpf::BuildTrioTable(*this, m_pSpecialBBmark);
    return 0;
  }
  int BBMDisturbBlankCheck() override { return 1; }
  ~BBMgr_MBBS_MPF() override {
    platform::kernel::DebugPrintf("BBMgr_MBBS_MPF: dtor\n");
    mpf::Release16(*this, *this);
  }

  mpf::PartitionView View() {
    mpf::PartitionView v = Mpf16Members::View();
    v.placement = m_placement;
    return v;
  }
  void MapBlocks() { mpf::MapBlocks(*this, kMpfPolicy, View()); }

  uint32_t m_dwBBS[2] = {0, 1};

 private:
  mpf::Placement m_placement[16]{};
};

BBM_REGISTER_CLASS(243, "BBMgr_MBBS_MPF", BBMgr_MBBS_MPF)
