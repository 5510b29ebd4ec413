// Scheme 203 "Mixed style Multiple Partition": two fixed partitions, a boot
// partition of blocks 0 ... 7 holding image blocks 0 ... 3, and a file-system
// partition from block 8 to the device's end holding the next
// "Morwent FileSystem Partition Length" image blocks; bad blocks are skipped
// inside each partition.
#include "bbm/BBMgr_Skip.h"
#include "bbm/partition/MpfCore.h"
#include "platform/kernel.h"

namespace {
constexpr mpf::MpfPolicy kMorwent = [] {
  mpf::MpfPolicy p{};
  p.keyPrefix = "Morwent Partition %u";  // no partition keys: the layout is fixed
  p.firstKey = 0;
  p.progMap = mpf::ProgMap::kSelectData;
  p.overflowText = "Not enough blocks in partition %d on skt %d \n";
  p.assertEnd = "assert failed: endPart < m_dev_blocks";
  p.assertStart = "assert failed: logBlock >= 0";
  return p;
}();
constexpr uint32_t kBootBlocks = 8;
constexpr uint32_t kBootData = 4;
}  // namespace

class BBMgr_MorwentSkipType : public mpf::MpfScheme<BBMgr_MorwentSkipType, BBMgr_Skip> {
 public:
  static constexpr const mpf::MpfPolicy& kMpfPolicy = kMorwent;

  explicit BBMgr_MorwentSkipType(const BB_SCHEME_PARAMS& p) : MpfScheme(p, BBM_SRC_FILE("BBMgr_MorwentSkipType")) {
    platform::kernel::DebugPrintf("BBMgr_MorwentSkipType: construct\n");
  }
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return New<BBMgr_MorwentSkipType>(p); }

  int Initialize() override {
    BadBlockMgr::Initialize();
    uint32_t fsLength = m_dev_blocks - m_blk_bad_max - kBootBlocks;
    m_flashapi_p->SFValueGet("Morwent FileSystem Partition Length", &fsLength);
    // The spare below would wrap, and the data pass the device.
    if (m_dev_blocks < kBootBlocks || fsLength > m_dev_blocks - kBootBlocks) {
      ErrorF(TC_JOB_SETUP, __LINE__,
             "Partition table not supported: Morwent FileSystem Partition Length exceeds the blocks after the boot "
             "partition.");
    }
    m_dwPartStart[0] = 0;
    m_dwPartEnd[0] = kBootBlocks - 1;
    m_dwPartLength[0] = kBootData;
    m_dwPartMaxBad[0] = kBootData;
    m_dwPartStart[1] = kBootBlocks;
    m_dwPartEnd[1] = m_dev_blocks - 1;
    m_dwPartLength[1] = fsLength;
    const uint32_t spare = m_dwPartEnd[1] - m_dwPartStart[1] - fsLength + 1;
    m_dwPartMaxBad[1] = spare < 20 ? spare : m_blk_bad_max;
    for (uint32_t b = 0; b < m_dev_blocks; ++b) {
      m_flashapi_p->SectorSelectSet(SECTOR_MAP_PROG, b, b < fsLength + kBootData ? 1 : 0);
    }
    m_flashapi_p->SectorMapCommit();
    mpf::AllocMaps(*this, View());
    if (m_dev_word_size == 2) {
      EventLogF(
          "Warning: Mixed style for 16bit device has not been implemented yet. Only support remapping function under "
          "16bit mode.\n");
    }
    return 0;
  }
  uint32_t NumBlocksProgGet() override { return m_dev_blocks < m_img_blocks ? m_dev_blocks : m_img_blocks; }
  uint32_t NumBlocksReadGet() override { return NumBlocksProgGet(); }
  // The engine's own marks.
  int HasSpecialBBmark() override { return 0; }
  ~BBMgr_MorwentSkipType() override {
    platform::kernel::DebugPrintf("BBMgr_MorwentSkipType: dtor\n");
    mpf::FreeMaps(*this, View());
  }

  mpf::PartitionView View() {
    mpf::PartitionView v{2,
                         m_dwPartStart,
                         m_dwPartEnd,
                         m_dwPartLength,
                         nullptr,
                         {m_dwPartBadCnt[0], m_dwPartBadCnt[1], m_dwPartBadCnt[2], m_dwPartBadCnt[3]},
                         m_dwBlockMap,
                         0};
    v.logStart = kLogStart;
    v.maxBad = m_dwPartMaxBad;
    return v;
  }

  uint32_t m_dwPartStart[2]{};
  uint32_t m_dwPartEnd[2]{};
  uint32_t m_dwPartLength[2]{};
  uint32_t m_dwPartMaxBad[2]{};
  uint32_t m_dwPartBadCnt[MAX_SOCKET_NUM][2]{};
  uint32_t* m_dwBlockMap[MAX_SOCKET_NUM]{};
  SpecialBBmark* m_pSpecialBBmark = nullptr;  // none: the engine's own marks

 private:
  // Image blocks 0 ... 3 are the boot data, 4 ... the file system's.
  static constexpr uint32_t kLogStart[2] = {0, kBootData};
};

BBM_REGISTER_CLASS(203, "BBMgr_MorwentSkipType", BBMgr_MorwentSkipType)
