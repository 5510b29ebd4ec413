// Scheme 257 "MPF IECC": sixteen "QMP" partitions on the partition core
// with a strict table check, blocks outside the partitions kept on their own
// number, the device's on-chip ECC from "Internal ECC Starting Block #" on,
// and each socket's partitions and placed bad blocks in the event log.
#include "bbm/partition/BBMgr_Qualcomm.h"
#include "bbm/partition/MpfCore.h"
#include "frame/LM_Phapi.h"
#include "platform/kernel.h"

namespace {
constexpr mpf::MpfPolicy kIecc = [] {
  mpf::MpfPolicy p{};
  p.progMap = mpf::ProgMap::kSelectData;
  p.mapMemoryText = "Malloc is not successful.";
  p.mapMemoryCode = TC_JOB_SETUP;  // 553 for a refused map
  p.identityFill = true;           // blocks outside the partitions keep their number
  return p;
}();
}  // namespace

// Initialize reads and checks the table, then makes the program map and allocates the block maps.
// The maps are filled later, when BadBlocksReadNotify runs MapBlocks on the bad blocks just read.
// These steps share the view from Counted(), so they agree on which partitions exist.
class BBMgr_MPF_IECC : public mpf::MpfScheme<BBMgr_MPF_IECC, BBMgr_Qualcomm>, public mpf::Mpf16Members {
 public:
  static constexpr const mpf::MpfPolicy& kMpfPolicy = kIecc;

  explicit BBMgr_MPF_IECC(const BB_SCHEME_PARAMS& p) : MpfScheme(p, BBM_SRC_FILE("BBMgr_MPF_IECC")) {}
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return New<BBMgr_MPF_IECC>(p); }

  int Initialize() override {
    m_flashapi_p->SFValueGet("Debug Messages in Eventlog", &m_dwDebugMsg);
    m_flashapi_p->SFValueGet("Internal ECC Starting Block #", &m_dwIntEccStartBlk);
    EventLogF("BBMgr_MPF_IECC was built on %s %s  Int. ECC Block# :%d dbg:%d", __DATE__, __TIME__,
              static_cast<int>(m_dwIntEccStartBlk), static_cast<int>(m_dwDebugMsg));
    BadBlockMgr::Initialize();
    mpf::ReadTable16(*this, kMpfPolicy, *this);
    // Ends as the highest used index plus one: with partitions 0 to 2 in use it is 3. Counted()
    // depends on it, so this loop has to finish before the view is taken below.
    m_dwPartCount = 0;
    for (uint32_t n = 0; n < 16; ++n) {
      if (IsPartitionUsed(n)) m_dwPartCount = n + 1;
      // A used partition must end on the device; an End of 0xFFFFFFFF would
      // pass every check below.
      if (m_dwPartEnd[n] == 0xFFFFFFFFu) {
        if (IsPartitionUsed(n)) ErrorF(TC_JOB_SETUP, __LINE__, "Partition End Address exceeds device size.");
        continue;
      }
      if (m_dwPartEnd[n] >= m_dev_blocks) ErrorF(TC_JOB_SETUP, __LINE__, "Partition End Address exceeds device size.");
      if (m_dwPartEnd[n] < m_dwPartStart[n]) {
        ErrorF(TC_JOB_SETUP, __LINE__, "Partition Start address exceeds end address.");
      }
      if (m_dwPartSize[n] < m_dwPartLength[n])
        ErrorF(TC_JOB_SETUP, __LINE__, "Partition length exceeds partition size.");
      // Partitions must be in ascending order: if partition 0 ends at block 99, partition 1 may
      // start at 100 at the earliest. An unused partition's End is 0xFFFFFFFF, so a used partition
      // right after an unused one is refused here too.
      if (n > 0 && m_dwPartStart[n] <= m_dwPartEnd[n - 1]) ErrorF(TC_JOB_SETUP, __LINE__, "Partition overlap.");
    }
    const mpf::PartitionView v = Counted();
    mpf::ApplyProgramMap(*this, kMpfPolicy, v);
    mpf::AllocMaps(*this, v, "Malloc is not successful.", TC_JOB_SETUP);
    mpf::BuildTrioTable(*this, m_pSpecialBBmark, 64,
                        mpf::TrioStyle{true, "device data width specified nither 16 nor 8!?"});
    return 0;
  }
  using MpfScheme::BlockNumTranslate;
  void BlockNumTranslate(uint32_t log, uint32_t* phys) override {
    // Valid numbers run from 0 to m_dev_blocks - 1; for a larger one phys is left unwritten.
    if (log > m_dev_blocks - 1) {
      ErrorF(TC_DEVICE_SETUP, __LINE__, "Wrong Block # Passed In");
      return;
    }
    MpfScheme::BlockNumTranslate(log, phys);
  }
  uint32_t NumBlocksReadGet() override { return NumBlocksProgGet(); }
  bool BadBlocksReadNotify() override {
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    // Must come before both prints, which read the block maps and bad-block counts for the new
    // scan. When the base class returns true, neither mapping nor logging happens.
    MapBlocks();
    PrintPartitionTable();
    PrintMappedBlocks();
    return false;
  }
  BBMARK_STYLE_E BB_QueryStyle() override { return BBMARK_TABLE; }
  int BB_TableQueryPage(int index, int& blk, int& page) override {
    if (index > 3) return 0;
    // Indexes 0 to 3 name the last four blocks in ascending order: on a 1024-block device, blocks
    // 1020 to 1023, page 0 of each. Index 4 ends the query with 0.
    blk = static_cast<int>(m_dev_blocks) - 4 + index;
    page = 0;
    return 1;
  }
  // The starting block itself already counts as ECC-on: with a start of 10, block 9 gives 0 and
  // block 10 gives 0x0F. A start of 0 turns it on for the whole device.
  int QueryExpOnChipECCState(int blk) override { return static_cast<uint32_t>(blk) < m_dwIntEccStartBlk ? 0 : 0x0F; }
  ~BBMgr_MPF_IECC() override { mpf::Release16(*this, *this); }

  void MapBlocks() { mpf::MapBlocks(*this, kMpfPolicy, Counted()); }
  mpf::PartitionView Counted() {
    mpf::PartitionView v = View();
    v.count = m_dwPartCount;
    return v;
  }

  uint32_t m_dwPartCount = 0;
  uint32_t m_dwIntEccStartBlk = 0;
  uint32_t m_dwDebugMsg = 1;

 private:
  void PrintPartitionTable() {
    const uint16_t active = ::ActiveDUTMaskGet();
    for (uint32_t i = MAX_SOCKET_NUM; i-- > 0;) {
      if ((active & (1u << i)) == 0) continue;
      for (uint32_t n = 0; n < m_dwPartCount; ++n) {
        if (n == 0) EventLogF("Skt P StartB EndB Size BB");
        if (!IsPartitionUsed(n)) continue;
        // The Size column shows the partition's data length, not the blocks reserved for it.
        EventLogF("%3X %1X %4d %4d %4d %4d", static_cast<unsigned>(SocketNumChange(i + 1)), static_cast<unsigned>(n),
                  static_cast<int>(m_dwPartStart[n]), static_cast<int>(m_dwPartEnd[n]),
                  static_cast<int>(m_dwPartLength[n]), static_cast<int>(m_dwPartBadCnt[i][n]));
      }
    }
  }
  void PrintMappedBlocks() {
    for (uint32_t i = MAX_SOCKET_NUM; i-- > 0;) {
      for (const BadBlkTable& e : BadList(i)) {
        // A bad block outside the partitions shows the same number on both sides, because
        // identityFill keeps it in place.
        EventLogF("SKT:%d, Blocks mapped %d --> %d", static_cast<int>(SocketNumChange(i + 1)),
                  static_cast<int>(e.bad_blk), static_cast<int>(m_dwBlockMap[i][e.bad_blk]));
      }
    }
  }
};

BBM_REGISTER_CLASS(257, "BBMgr_MPF_IECC", BBMgr_MPF_IECC)
