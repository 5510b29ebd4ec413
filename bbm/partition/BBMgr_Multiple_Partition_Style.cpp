// Scheme 337 "Multiple Partition Style": up to 256 partitions from optional
// "QMP Partition N Start/End/Length/Attribute" settings, each with its style
// (the Attribute): 0 keeps every block in place and leaves a bad block
// unprogrammed on its socket (the blank check passes it over too), 1 (the
// default) skips the socket's bad blocks from the partition's Start. No
// maps: each translation is computed when asked. A skipping partition never
// spills past its End: a socket with more bad blocks there than its reserve
// fails alone, and a block past End has no block on that socket; neither has
// a block in no partition (a read walks every block).
#include "bbm/partition/MpfCore.h"
#include "frame/LM_Phapi.h"
#include "platform/kernel.h"

namespace {
constexpr uint32_t kMax = 256;
constexpr uint32_t kNone = kMax;  // the partition index of a block in none
constexpr uint32_t kInPlace = 0;
constexpr uint32_t kSkip = 1;
constexpr mpf::MpfPolicy kStyles = [] {
  mpf::MpfPolicy policy = mpf::kGapsSkt;
  policy.optionalKeys = true;
  return policy;
}();
}  // namespace

class BBMgr_MultiPartitionStyle : public BadBlockMgr {
 public:
  explicit BBMgr_MultiPartitionStyle(const BB_SCHEME_PARAMS& p)
      : BadBlockMgr(p, BBM_SRC_FILE("BBMgr_Multiple_Partition_Style")) {
    platform::kernel::DebugPrintf("BBMgr_MultiPartitionStyle: construct\n");
  }
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return New<BBMgr_MultiPartitionStyle>(p); }

  int Initialize() override {
    platform::kernel::DebugPrintf("*******StdNand was built at %s*******************\n", __TIME__);
    BadBlockMgr::Initialize();
    for (uint32_t n = 0; n < kMax; ++n) {
      m_dwPartStart[n] = m_dwPartEnd[n] = mpf::kUnused;
      m_dwPartLength[n] = 0;
      m_dwPartStyle[n] = kSkip;
    }
    mpf::PartitionView v{kMax, m_dwPartStart, m_dwPartEnd, m_dwPartLength, m_dwPartSize, {}, nullptr, 0};
    v.attribute = m_dwPartStyle;
    mpf::ReadTable(*this, kStyles, v);
    m_bInPlaceUsed = false;
    for (uint32_t n = 0; n < kMax; ++n) {
      if (m_dwPartStyle[n] == mpf::kUnused) m_dwPartStyle[n] = kSkip;
      if (!IsUsed(n)) continue;
      m_bInPlaceUsed = m_bInPlaceUsed || m_dwPartStyle[n] == kInPlace;
      EventLogF("Partition#%d: start = 0x%X, end = 0x%X, length = 0x%X style = 0x%X\n", static_cast<int>(n),
                static_cast<unsigned>(m_dwPartStart[n]), static_cast<unsigned>(m_dwPartEnd[n]),
                static_cast<unsigned>(m_dwPartLength[n]), static_cast<unsigned>(m_dwPartStyle[n]));
    }
    EventLogF("style: 0x00, None; 0x01, skip bb; other, not supportted!\n");
    for (uint32_t b = 0; b < NumBlocksProgGet(); ++b) {
      if (PartitionOf(b) != kNone) continue;
      m_flashapi_p->SectorSelectSet(SECTOR_MAP_PROG, b, 0);
      m_flashapi_p->SectorMapCommit();
    }
    m_dwBBMarkLocation = m_dev_word_size * (m_bb_mark_offset + m_mainarea_sz_words);
    m_bbmarkmask = 0xFF00;
    if (m_dev_word_size == 2) {
      EventLogF(
          "Warning: Mixed style for 16bit device has not been implemented yet. Only support remapping function "
          "under 16bit mode.\n");
    }
    EventLogF("BB Mark Location = #%d, m_bbmarkmask = 0x%X\n", static_cast<int>(m_dwBBMarkLocation),
              static_cast<unsigned>(m_bbmarkmask));
    return 0;
  }

  void BlockNumTranslate(uint32_t log, uint32_t* phys) override {
    const uint32_t n = PartitionOf(log);
    // A read walks every block: one in no partition has no block anywhere.
    if (n == kNone) {
      for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) phys[i] = mpf::kNoBlock;
      return;
    }
    if (m_dwPartStyle[n] != kInPlace && m_dwPartStyle[n] != kSkip) {
      ErrorF(TC_ADDR_RANGE, __LINE__, nullptr);
      return;
    }
    for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) phys[i] = log;
    if (m_dwPartStyle[n] == kInPlace) return;
    for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) {
      const uint64_t p = SkipTranslate(i, log, m_dwPartStart[n]);
      phys[i] = p <= m_dwPartEnd[n] && p < m_dev_blocks ? static_cast<uint32_t>(p) : mpf::kNoBlock;
    }
  }
  uint32_t NumBlocksProgGet() override { return m_dev_blocks < m_img_blocks ? m_dev_blocks : m_img_blocks; }
  uint32_t NumBlocksReadGet() override { return NumBlocksProgGet(); }

  void PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t** ptr, ImagePageInfo& ipi) override {
    BadBlockMgr::PageDataGet(blk, page, mode, ptr, ipi);
    const uint32_t n = PartitionOf(blk);
    if (n == kNone) return;
    for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) {
      const bool none = m_dwPartStyle[n] == kInPlace ? IsListedBad(i, blk)
                        : m_dwPartStyle[n] == kSkip  ? SkipTranslate(i, blk, m_dwPartStart[n]) > m_dwPartEnd[n]
                                                     : false;
      if (!none) continue;
      mode = DATA_MODE_PER_SOCKET;
      ptr[i] = nullptr;
    }
  }

  bool BadBlocksReadNotify() override {
    const bool stop = BadBlockMgr::BadBlocksReadNotify();
    if (stop) return stop;
    // A skipping partition holds at most Size - Length bad blocks per socket.
    const uint32_t active = ::ActiveDUTMaskGet();
    for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) {
      if ((active & (1u << i)) == 0) continue;
      for (uint32_t n = 0; n < kMax; ++n) {
        if (!IsUsed(n) || m_dwPartStyle[n] != kSkip) continue;
        uint32_t bad = 0;
        for (const BadBlkTable& e : BadList(i)) {
          if (e.bad_blk >= m_dwPartStart[n] && e.bad_blk <= m_dwPartEnd[n]) ++bad;
        }
        // In 64 bits: an End below Start or a Length past the partition fails too.
        const int64_t size = int64_t{m_dwPartEnd[n]} - m_dwPartStart[n] + 1;
        if (int64_t{bad} <= size - int64_t{m_dwPartLength[n]}) continue;
        FailSocket(i, 0, kStyles.overflowText, static_cast<int>(n), static_cast<int>(SocketNumChange(i + 1)));
        break;
      }
    }
    return false;
  }

  int BBMDisturbBlankCheck() override { return m_bInPlaceUsed ? 1 : 0; }

  ~BBMgr_MultiPartitionStyle() override { platform::kernel::DebugPrintf("BBMgr_MultiPartitionStyle: dtor\n"); }

  uint32_t m_dwPartStart[kMax]{};
  uint32_t m_dwPartEnd[kMax]{};
  uint32_t m_dwPartLength[kMax]{};
  uint32_t m_dwPartStyle[kMax]{};
  uint32_t m_dwPartSize[kMax]{};
  uint32_t m_dwBBMarkLocation = 0;
  uint16_t m_bbmarkmask = 0;
  bool m_bInPlaceUsed = false;

 private:
  bool IsUsed(uint32_t n) const {
    return m_dwPartStart[n] != mpf::kUnused && m_dwPartLength[n] != 0 && m_dwPartLength[n] != mpf::kUnused;
  }
  // The first used partition holding `b` among its data blocks.
  uint32_t PartitionOf(uint32_t b) const {
    for (uint32_t n = 0; n < kMax; ++n) {
      if (IsUsed(n) && m_dwPartStart[n] <= b && b <= m_dwPartEnd[n] &&
          uint64_t{b} < uint64_t{m_dwPartStart[n]} + m_dwPartLength[n]) {
        return n;
      }
    }
    return kNone;
  }
};

BBM_REGISTER_CLASS(337, "BBMgr_Multiple_Partition_Style", BBMgr_MultiPartitionStyle)
