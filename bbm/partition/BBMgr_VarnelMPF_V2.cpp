// Scheme 221 "Varnel Multiple Partition V2 style": scheme 190 with a count of
// valid pages for partitions 5 and up; the pages of a partition's last data
// block after that count are left unprogrammed (program and verify alike).
#include <cstdio>

#include "bbm/partition/BBMgr_Qualcomm.h"
#include "bbm/partition/MpfCore.h"
#include "platform/kernel.h"

namespace {
constexpr uint32_t kFirstCounted = 4;  // partition index of "QMP Partition 5"
}  // namespace

class BBMgr_VarnelMPF_V2 : public mpf::MpfScheme<BBMgr_VarnelMPF_V2, BBMgr_Qualcomm>, public mpf::Mpf16Members {
 public:
  static constexpr const mpf::MpfPolicy& kMpfPolicy = mpf::kGapsDut;

  explicit BBMgr_VarnelMPF_V2(const BB_SCHEME_PARAMS& p) : MpfScheme(p, BBM_SRC_FILE("BBMgr_VarnelMPF_V2")) {}
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return New<BBMgr_VarnelMPF_V2>(p); }

  int Initialize() override {
    BadBlockMgr::Initialize();
    mpf::ReadTable16(*this, kMpfPolicy, *this);
    // The used partitions from partition 1 up to the first unused one.
    m_dwPartCount = 0;
    while (m_dwPartCount < 16 && IsPartitionUsed(m_dwPartCount)) ++m_dwPartCount;
    for (uint32_t n = kFirstCounted; n < m_dwPartCount; ++n) {
      std::snprintf(m_szValidPageKey[n], sizeof(m_szValidPageKey[n]), "QMP Partition %u validpagecnt",
                    static_cast<unsigned>(n + 1));
      SFValueGetPrivate(m_szValidPageKey[n], &m_dwPartValidPageCnt[n], __LINE__, UnitFile());
    }
    mpf::Prepare16(*this, kMpfPolicy, *this);
    mpf::BuildTrioTable(*this, m_pSpecialBBmark, 64);
    return 0;
  }

  void PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t** ptr, ImagePageInfo& ipi) override {
    mode = DATA_MODE_SHARED;
    for (uint32_t n = kFirstCounted; n < m_dwPartCount; ++n) {
      // Unsigned on purpose: a count below the blocks before the last one
      // wraps, and every page is programmed.
      const uint32_t last = m_dwPartStart[n] + m_dwPartLength[n] - 1;
      const uint32_t valid = m_dwPartValidPageCnt[n] - (m_dwPartLength[n] - 1) * m_pages_per_blk;
      if (blk == last && page > valid && page < m_pages_per_blk) {
        for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) ptr[i] = nullptr;
        return;
      }
    }
    MpfScheme::PageDataGet(blk, page, mode, ptr, ipi);
  }
  // Read jobs get every page.
  void PageDataGetRead(uint32_t blk, uint32_t page, uint8_t*& ptr, ImagePageInfo& ipi) override {
    BadBlockMgr::PageDataGetRead(blk, page, ptr, ipi);
  }

  ~BBMgr_VarnelMPF_V2() override {
    platform::kernel::DebugPrintf("BBMgr_VarnelMPF_V2: dtor\n");
    mpf::Release16(*this, *this);
  }

  uint32_t m_dwPartCount = 0;
  uint32_t m_dwPartValidPageCnt[16]{};
  char m_szValidPageKey[16][48]{};
};

BBM_REGISTER_CLASS(221, "BBMgr_VarnelMPF_V2", BBMgr_VarnelMPF_V2)
