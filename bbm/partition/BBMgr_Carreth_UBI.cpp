// Scheme 276 "BBM_Carreth_UBI": scheme 265 (mark trio up to 8192-byte main
// areas) with a UBI area from "MTD1 Start block": a partition starting there
// or above never fails a socket; on a socket where its data do not fit its
// good blocks, the last image blocks are dropped (left unprogrammed there).
#include "bbm/partition/BBMgr_Qualcomm.h"
#include "bbm/partition/MpfCore.h"
#include "platform/kernel.h"

class BBMgr_Carreth_UBI : public mpf::MpfScheme<BBMgr_Carreth_UBI, BBMgr_Qualcomm>, public mpf::MpfArrays<256> {
 public:
  static constexpr const mpf::MpfPolicy& kMpfPolicy = mpf::kGapsSkt;

  explicit BBMgr_Carreth_UBI(const BB_SCHEME_PARAMS& p) : MpfScheme(p, BBM_SRC_FILE("BBMgr_Carreth_UBI")) {}
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return New<BBMgr_Carreth_UBI>(p); }

  int Initialize() override {
    BadBlockMgr::Initialize();
    mpf::SetUpTable(*this, kMpfPolicy, View(), m_dwPartGap);
    // The program map's trace, in the order it was made.
    for (uint32_t n = kMax; n-- > 0;) {
      if (IsPartitionUsed(n) && n + 1 < kMax) platform::kernel::DebugPrintf("PassCCCCC\n");
      if ((n == 0 && IsPartitionUsed(0)) || (!IsPartitionUsed(n) && n > 0 && IsPartitionUsed(n - 1))) {
        platform::kernel::DebugPrintf("m_dwPad[%d]=%x\n", static_cast<int>(n), static_cast<unsigned>(m_dwPartGap[n]));
      }
    }
    mpf::BuildTrioTableForPages(*this, m_pSpecialBBmark, true);
    const char* const keys[4] = {"MTD1 Start block", "MTD2 Start block", "MTD3 Start block", "MTD4 Start block"};
    const char* const lines[4] = {"m_MTD1_StartBLK=%x\n", "m_MTD2_StartBLK=%x\n", "m_MTD3_StartBLK=%x\n",
                                  "m_MTD4_StartBLK=%x\n"};
    uint32_t* const members[4] = {&m_MTD1_StartBLK, &m_MTD2_StartBLK, &m_MTD3_StartBLK, &m_MTD4_StartBLK};
    for (int k = 0; k < 4; ++k) {
      uint32_t value = 0;
      if (!m_flashapi_p->SFValueGet(keys[k], &value)) continue;
      *members[k] = value;
      platform::kernel::DebugPrintf(lines[k], static_cast<unsigned>(value));
    }
    return 0;
  }
  ~BBMgr_Carreth_UBI() override {
    platform::kernel::DebugPrintf("BBMgr_Carreth_UBI: dtor\n");
    mpf::Release(*this, m_dwBlockMap, m_pSpecialBBmark);
  }

  mpf::PartitionView View() {
    mpf::PartitionView v = MpfArrays::View();
    v.quietFrom = m_MTD1_StartBLK;
    return v;
  }
  void MapBlocks() {
    mpf::MapBlocks(*this, kMpfPolicy, View());
    TraceDropped();
  }

  uint32_t m_MTD1_StartBLK = 0;
  uint32_t m_MTD2_StartBLK = 0;
  uint32_t m_MTD3_StartBLK = 0;
  uint32_t m_MTD4_StartBLK = 0;

 private:
  // The trace of the blocks whose good block would lie past End at or above
  // the UBI area: the walk goes on past End, stepping over bad blocks.
  void TraceDropped() {
    for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) {
      if (m_dwBlockMap[i] == nullptr) continue;
      for (uint32_t n = 0; n < kMax; ++n) {
        if (!IsPartitionUsed(n)) continue;
        uint64_t p = uint64_t{m_dwPartEnd[n]} + 1;
        for (uint32_t log = m_dwPartStart[n]; log <= m_dwPartEnd[n]; ++log) {
          if (m_dwBlockMap[i][log] != mpf::kNoBlock) continue;
          while (p < m_dev_blocks && IsListedBad(i, static_cast<uint32_t>(p))) ++p;
          if (p >= m_MTD1_StartBLK) {
            platform::kernel::DebugPrintf("m_dwBlockMap[3][%x]=%x\n", static_cast<unsigned>(log), 0xFFFFFFFFu);
          }
          ++p;
        }
      }
    }
  }
};

BBM_REGISTER_CLASS(276, "BBMgr_Carreth_UBI", BBMgr_Carreth_UBI)
