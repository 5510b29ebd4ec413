// Scheme 298 "QMP v21 En with BB Limitation": the version 2.1 partitions of
// scheme 115 with sixteen limited areas ("BBL Partition N Start", "... End",
// "... Maximum Num of BB Allowed"): while partition N - 1 is mapped, a socket
// with more listed bad blocks in area N than its maximum fails.
#include "bbm/partition/BBMgr_Qualcomm.h"
#include "bbm/partition/MpfCore.h"
#include "frame/LM_Phapi.h"
#include "platform/kernel.h"

namespace {
constexpr uint32_t kAreas = 16;

#define BBL_KEYS(what)                                                                                         \
  {                                                                                                            \
    "BBL Partition 1 " what, "BBL Partition 2 " what, "BBL Partition 3 " what, "BBL Partition 4 " what,        \
        "BBL Partition 5 " what, "BBL Partition 6 " what, "BBL Partition 7 " what, "BBL Partition 8 " what,    \
        "BBL Partition 9 " what, "BBL Partition 10 " what, "BBL Partition 11 " what, "BBL Partition 12 " what, \
        "BBL Partition 13 " what, "BBL Partition 14 " what, "BBL Partition 15 " what, "BBL Partition 16 " what \
  }
const char* const kStartKeys[kAreas] = BBL_KEYS("Start");
const char* const kEndKeys[kAreas] = BBL_KEYS("End");
const char* const kMaxKeys[kAreas] = BBL_KEYS("Maximum Num of BB Allowed");
#undef BBL_KEYS
}  // namespace

class BBMgr_QMP_v21_En_with_BB_Limitation : public mpf::MpfScheme<BBMgr_QMP_v21_En_with_BB_Limitation, BBMgr_Qualcomm>,
                                            public mpf::Mpf21Members {
 public:
  static constexpr const mpf::MpfPolicy& kMpfPolicy = mpf::kV21Dut;

  explicit BBMgr_QMP_v21_En_with_BB_Limitation(const BB_SCHEME_PARAMS& p)
      : MpfScheme(p, BBM_SRC_FILE("BBMgr_QMP_v21_En_with_BB_Limitation")) {}
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return New<BBMgr_QMP_v21_En_with_BB_Limitation>(p); }

  int Initialize() override {
    BadBlockMgr::Initialize();
    for (uint32_t n = 0; n < kAreas; ++n) {
      m_pszBBLStartKey[n] = kStartKeys[n];
      m_pszBBLEndKey[n] = kEndKeys[n];
      m_pszBBLMaxKey[n] = kMaxKeys[n];
      // A missing key stays 0xFFFFFFFF: a missing Start or maximum never fails
      // a socket, a missing End runs the area to the device's last block.
      m_dwBBLStart[n] = m_dwBBLEnd[n] = m_dwBBLMaxBB[n] = mpf::kUnused;
      m_flashapi_p->SFValueGet(m_pszBBLStartKey[n], &m_dwBBLStart[n]);
      m_flashapi_p->SFValueGet(m_pszBBLEndKey[n], &m_dwBBLEnd[n]);
      m_flashapi_p->SFValueGet(m_pszBBLMaxKey[n], &m_dwBBLMaxBB[n]);
      if (m_dwBBLEnd[n] > m_dev_blocks && m_dwBBLEnd[n] != mpf::kUnused) {
        ErrorF(TC_JOB_SETUP, __LINE__, "BBL Partition End Address exceeds device size.");
        return 0;
      }
    }
    mpf::SetUp21(*this, kMpfPolicy, *this);
    mpf::BuildPositionTable(*this, m_pSpecialBBmark);
    return 0;
  }
  ~BBMgr_QMP_v21_En_with_BB_Limitation() override {
    platform::kernel::DebugPrintf("BBMgr_QMP_v21_En_with_BB_Limitation: dtor\n");
    mpf::Release21(*this, *this);
  }

  mpf::PartitionView View() {
    mpf::PartitionView v = Mpf21Members::View();
    v.beforeOverflow = AreaCheck;
    return v;
  }

  uint32_t m_dwBBLStart[kAreas]{};
  uint32_t m_dwBBLEnd[kAreas]{};
  uint32_t m_dwBBLMaxBB[kAreas]{};
  uint32_t m_dwBBLBadCnt[MAX_SOCKET_NUM][kAreas]{};
  const char* m_pszBBLMaxKey[kAreas]{};
  const char* m_pszBBLStartKey[kAreas]{};
  const char* m_pszBBLEndKey[kAreas]{};

 private:
  // Area n + 1 while partition n (below 16) is mapped on DUT `dut`.
  static void AreaCheck(BadBlockMgr& s, uint32_t dut, uint32_t n) {
    auto& self = static_cast<BBMgr_QMP_v21_En_with_BB_Limitation&>(s);
    if (n >= kAreas) return;
    uint32_t bad = 0;
    for (const BadBlkTable& e : s.BadList(dut)) {
      if (e.bad_blk >= self.m_dwBBLStart[n] && e.bad_blk <= self.m_dwBBLEnd[n]) ++bad;
    }
    self.m_dwBBLBadCnt[dut][n] = bad;
    if (bad <= self.m_dwBBLMaxBB[n]) return;
    s.EventLogF("Actual numbers of BB are over max number of BB allowed in the Special Area  %d on DUT%d \n",
                static_cast<int>(n + 1), static_cast<int>(SocketNumChange(dut + 1)));
    if ((::ActiveDUTMaskGet() & (1u << dut)) != 0) s.FailSocket(dut, 0, nullptr);
  }
};

BBM_REGISTER_CLASS(298, "BBMgr_QMP_v21_En_with_BB_Limitation", BBMgr_QMP_v21_En_with_BB_Limitation)
