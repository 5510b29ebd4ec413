// Scheme 319 "Skip BBT MPF BCH18 STM": the KD partition model with each
// socket's ST-style table in its two highest good blocks: page 0 the 2-bit
// map, page 63 the information page "Bbt0" (mirror "1tbB") naming the tool,
// both raw with BCH-18, pages 1-62 erased. A socket fails when its boot
// partition (partition 1) holds no six good blocks in a row, or when more
// than two of the four top blocks are bad; the tables are read back from
// the four top blocks.
#include "bbm/partition_bbt/KdTableBbt.h"

namespace {

constexpr bbmformat::StBbtInfoRecipe kInfo060{
    {0x01, 0x00, 0x00, 0x00}, true, 16, {{nullptr, nullptr}, {nullptr, nullptr}}, "    STM NAND Tools (0.6.0)", 84};

constexpr uint32_t kBootRun = 6;  // good blocks in a row the boot partition needs
constexpr uint32_t kTopBadMax = 2;

// The tables stay in the top four blocks: written there (a socket with more
// than two of them bad fails) and read back from there.
inline constexpr mpf::MpfPolicy kStmPolicy = [] {
  mpf::MpfPolicy p = mpf::kKdPolicy;
  p.tableAreaBlocks = 4;
  p.tableAreaMaxBad = false;
  return p;
}();

}  // namespace

class BBMgr_Skip_BBT_MPF_BCH18_STM : public KdTableBbt<BBMgr_Skip_BBT_MPF_BCH18_STM> {
 public:
  static constexpr kdbbt::KdBbtPolicy kPolicy = [] {
    kdbbt::KdBbtPolicy p{};
    p.unitFile = BBM_SRC_FILE("BBMgr_Skip_BBT_MPF_BCH18_STM");
    p.dtorLine = "BBMgr_Skip_BBT_MPF_BCH18_STM: dtor\n";
    p.mpfPolicy = &kStmPolicy;
    p.readBack = true;
    p.seal = kdbbt::Seal::kRawStBch18;
    p.kind = kdbbt::Kind::kStInfo;
    p.info = &kInfo060;
    p.geometryCheck = false;  // any geometry, marks where the job puts them
    p.workSpace = 0x110000;
    p.erasedBetween = true;  // pages 1-62 erased
    return p;
  }();

  using KdTableBbt::KdTableBbt;
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return New<BBMgr_Skip_BBT_MPF_BCH18_STM>(p); }

  // After the partition maps, per socket: the boot partition's run of good
  // blocks, then the bad blocks among the four top ones.
  void SocketChecks() {
    const uint32_t area = mpf::TableAreaBlocks(*this, kStmPolicy);
    for (uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
      if (IsPartitionUsed(0) && !BootRunFound(s)) {
        Reject(s, "Bootloader partition don't have six contiguous good blocks!");
      }
      uint32_t top = 0;
      for (const BadBlkTable& e : BadList(s)) top += e.bad_blk + area >= m_dev_blocks ? 1 : 0;
      if (top > kTopBadMax) Reject(s, "Reject NAND as more than 2 blocks are bad among blocks 4092-4095, for BBT!");
    }
  }
  void OnTableBad(uint32_t dut, uint32_t b) {
    platform::kernel::DebugPrintf("dut#%d found bb at block = #%d\n", static_cast<int>(dut), static_cast<int>(b));
  }

 private:
  // Every listed bad block of the partition counts (not only a first few).
  bool BootRunFound(uint32_t s) const {
    const uint32_t start = m_dwPartStart[0];
    const uint32_t end = m_dwPartEnd[0];
    uint64_t from = start;  // first block of the current good run
    bool any = false;
    for (const BadBlkTable& e : BadList(s)) {
      if (e.bad_blk < start || e.bad_blk > end) continue;
      any = true;
      if (e.bad_blk >= from + kBootRun) return true;
      from = uint64_t{e.bad_blk} + 1;
    }
    return !any || uint64_t{end} + 1 >= from + kBootRun;
  }
  void Reject(uint32_t s, const char* line) {
    EventLogF("%s", line);
    if ((::ActiveDUTMaskGet() & (1u << s)) != 0) FailSocket(s, 0, nullptr);
  }
};

BBM_REGISTER_CLASS(319, "BBMgr_Skip_BBT_MPF_BCH18_STM", BBMgr_Skip_BBT_MPF_BCH18_STM)
