// Scheme 284 "MPF - Davinci": scheme 26's sixteen partitions for TI DaVinci
// systems, with the layout checked for order and fit, the data runs alone
// selected, partitions 0 and 1 in place (a bad block left out on its socket)
// and the later ones skipping; below "Kernel Block #" (default 50) the boot
// area, where the image's block 1 must carry the boot descriptor signature
// in Program and Verify. The partition table and the moved bad blocks go to
// the event log after each scan.
#include "AlgorithmTypes.h"
#include "bbm/partition/BBMgr_Qualcomm.h"
#include "bbm/partition/MpfCore.h"
#include "frame/LM_Phapi.h"
#include "platform/kernel.h"

namespace {
constexpr mpf::MpfPolicy kDaVinci = [] {
  mpf::MpfPolicy policy = mpf::kGapsDut;
  policy.progMap = mpf::ProgMap::kSelectData;
  policy.mapMemoryText = "Malloc is not successful.";
  policy.mapMemoryCode = TC_JOB_SETUP;
  return policy;
}();
constexpr mpf::TrioStyle kDaVinciMarks{true, "device data width specified nither 16 nor 8!?"};
constexpr uint32_t kInPlace = 2;  // partitions 0 and 1
bool FirstTwoInPlace(const mpf::PartitionView&, uint32_t n) { return n < kInPlace; }
}  // namespace

class BBMgr_MPF_DaVinci : public mpf::MpfScheme<BBMgr_MPF_DaVinci, BBMgr_Qualcomm>, public mpf::Mpf16Members {
 public:
  static constexpr const mpf::MpfPolicy& kMpfPolicy = kDaVinci;

  explicit BBMgr_MPF_DaVinci(const BB_SCHEME_PARAMS& p) : MpfScheme(p, BBM_SRC_FILE("BBMgr_MPF_DaVinci")) {}
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return New<BBMgr_MPF_DaVinci>(p); }

  int Initialize() override {
    uint32_t kernel = 50;
    m_flashapi_p->SFValueGet("Kernel Block #", &kernel);
    m_dwKernelBlock = kernel;
    m_dwDebugLevel = 1;
    m_flashapi_p->SFValueGet("Debug Messages in Eventlog", &m_dwDebugLevel);
    EventLogF("BBMgr_MPF_DaVinci was built on %s %s    Bbt-P?:%d dbg:%d", __DATE__, __TIME__,
              static_cast<int>(m_dwKernelBlock), static_cast<int>(m_dwDebugLevel));
    BadBlockMgr::Initialize();
    mpf::ReadTable16(*this, kMpfPolicy, *this);
    for (uint32_t n = 0; n < 16; ++n) {
      if (m_dwPartEnd[n] == mpf::kUnused) continue;
      if (m_dwPartEnd[n] < m_dwPartStart[n]) {
        ErrorF(TC_JOB_SETUP, __LINE__, "Partition Start address exceeds end address.");
        return 0;
      }
      if (m_dwPartSize[n] < m_dwPartLength[n]) {
        ErrorF(TC_JOB_SETUP, __LINE__, "Partition length exceeds partition size.");
        return 0;
      }
      // An unused partition's End is 0xFFFFFFFF: a used one after it overlaps.
      if (n > 0 && m_dwPartStart[n] <= m_dwPartEnd[n - 1]) {
        ErrorF(TC_JOB_SETUP, __LINE__, "Partition overlap.");
        return 0;
      }
    }
    m_dwUsedPartitions = 0;
    for (uint32_t n = 0; n < 16; ++n) {
      if (IsPartitionUsed(n)) m_dwUsedPartitions = n + 1;
    }
    for (uint32_t n = 0; n < 16; ++n) {
      m_dwPartMaxBad[n] = n < kInPlace ? m_dwPartSize[n] - 1 : m_dwPartSize[n] - m_dwPartLength[n];
    }
    mpf::Prepare16(*this, kMpfPolicy, *this);
    mpf::BuildTrioTable(*this, m_pSpecialBBmark, 64, kDaVinciMarks);
    return 0;
  }

  void BlockNumTranslate(uint32_t log, uint32_t* phys) override {
    if (log > m_dev_blocks - 1) {
      ErrorF(TC_DEVICE_SETUP, __LINE__, "Wrong Block # Passed In");
      return;
    }
    MpfScheme::BlockNumTranslate(log, phys);
  }
  using MpfScheme::BlockNumTranslate;

  void MapBlocks() {
    mpf::MapBlocks(*this, kMpfPolicy, View());
    for (uint32_t d = 0; d < MAX_SOCKET_NUM && m_dwDebugLevel > 1; ++d) {
      uint32_t j = 0;
      for (const BadBlkTable& e : BadList(d)) {
        ++j;
        for (uint32_t n = 0; n < kInPlace; ++n) {
          if (!IsPartitionUsed(n) || e.bad_blk < m_dwPartStart[n] || e.bad_blk > m_dwPartEnd[n]) continue;
          EventLogF("BB found & ignored for Skt: %d P: %d i:%d LogB:%5d Map2:%5d EndP:%5d",
                    static_cast<int>(SocketNumChange(d + 1)), static_cast<int>(n), static_cast<int>(j),
                    static_cast<int>(e.bad_blk), static_cast<int>(e.bad_blk), static_cast<int>(m_dwPartEnd[n]));
        }
      }
    }
    const uint32_t active = ::ActiveDUTMaskGet();
    for (uint32_t d = MAX_SOCKET_NUM; d-- > 0;) {
      if ((active & (1u << d)) == 0) continue;
      for (uint32_t n = 0; n < m_dwUsedPartitions; ++n) PrintPartitionTable(d, n);
    }
    for (uint32_t d = MAX_SOCKET_NUM; d-- > 0;) PrintMappedBlocks(d);
  }

  void PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t** ptr, ImagePageInfo& ipi) override {
    MpfScheme::PageDataGet(blk, page, mode, ptr, ipi);
    if (blk >= m_dwKernelBlock) return;
    // The blank check hands its own scratch page: only Program and Verify
    // carry the image.
    const JOB_INFO* job = m_flashapi_p->JobInfoGet();
    const bool imagePage = job != nullptr && (job->host_op == HOST_OP_PROGRAM || job->host_op == HOST_OP_VERIFY);
    const uint8_t* p = ptr[0];
    if (blk == 1 && page == 0 && p != nullptr && imagePage && p[1] != 0 && p[2] != 0 && p[3] != 0 && p[1] != 0xED &&
        p[2] != 0xAC && p[3] != 0xA1) {
      EventLogF("Image does not have proper Signature- %2X %2X %2X %2X!", p[1], p[2], p[3], p[4]);
      ErrorF(TC_DEVICE_SETUP, __LINE__, "Signature missing in image.");
      return;
    }
    if (page != 0 || m_dwDebugLevel == 0) return;
    for (uint32_t d = 0; d < MAX_SOCKET_NUM; ++d) {
      if (ptr[d] != nullptr || !IsListedBad(d, blk)) continue;
      EventLogF("Device bad block igored DUT %x block#: %x", static_cast<unsigned>(SocketNumChange(d + 1)),
                static_cast<unsigned>(blk));
    }
  }

  int BBMDisturbBlankCheck() override { return 1; }
  BBMARK_STYLE_E BB_QueryStyle() override { return BBMARK_TABLE; }

  ~BBMgr_MPF_DaVinci() override {
    platform::kernel::DebugPrintf("BBMgr_MPF_DaVinci: dtor\n");
    mpf::Release16(*this, *this);
  }

  mpf::PartitionView View() {
    mpf::PartitionView v = Mpf16Members::View();
    v.inPlace = FirstTwoInPlace;
    v.maxBad = m_dwPartMaxBad;
    v.inPlaceOverflowText = "Not enough good blocks in partition %d on DUT%d \n";
    return v;
  }

  uint32_t m_dwUsedPartitions = 0;
  uint32_t m_dwKernelBlock = 50;
  uint32_t m_dwDebugLevel = 1;
  // Partitions 0 and 1 fail only with every block bad, later ones past their reserve.
  uint32_t m_dwPartMaxBad[16]{};

 private:
  void PrintPartitionTable(uint32_t d, uint32_t n) {
    if (n == 0) EventLogF("Skt P StartB EndB Size BB");
    if (!IsPartitionUsed(n)) return;
    EventLogF("%3X %1X %4d %4d %4d %4d", static_cast<unsigned>(SocketNumChange(d + 1)), static_cast<unsigned>(n),
              static_cast<int>(m_dwPartStart[n]), static_cast<int>(m_dwPartEnd[n]), static_cast<int>(m_dwPartLength[n]),
              static_cast<int>(m_dwPartBadCnt[d][n]));
  }
  void PrintMappedBlocks(uint32_t d) {
    if (m_dwBlockMap[d] == nullptr) return;
    for (const BadBlkTable& e : BadList(d)) {
      const uint32_t to = e.bad_blk < m_dev_blocks ? m_dwBlockMap[d][e.bad_blk] : mpf::kNoBlock;
      // A bad block left in place (no block) or outside every partition is not used.
      if (to != e.bad_blk && to != mpf::kNoBlock) {
        EventLogF("SKT:%d, Blocks mapped %d --> %d", static_cast<int>(SocketNumChange(d + 1)),
                  static_cast<int>(e.bad_blk), static_cast<int>(to));
      } else if (m_dwDebugLevel > 1) {
        EventLogF("SKT:%d, Blocks mapped %d --> Not used", static_cast<int>(SocketNumChange(d + 1)),
                  static_cast<int>(e.bad_blk));
      }
    }
  }
};

BBM_REGISTER_CLASS(284, "BBMgr_MPF_DaVinci", BBMgr_MPF_DaVinci)
