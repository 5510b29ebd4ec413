// Scheme 335 "Generic MPF256 BCH18 BBT": the KD partition model over 256
// partitions (an overflow reported at 0x55AA) with each socket's ST-style
// table in its two highest good blocks: page 0 the 2-bit map, page 63 the
// information page "Bbt0" (mirror "1tbB"), both raw with BCH-18; an image
// page 63 that already carries the signature is programmed as it is. The
// main table block is pre-programmed; every table page handed out and every
// read-back step is logged.
#include "bbm/partition_bbt/KdTableBbt.h"
#include "platform/build.h"

namespace {

constexpr bbmformat::StBbtInfoRecipe kInfo062{
    {0x01, 0x00, 0x00, 0x00}, true, 16, {{nullptr, nullptr}, {nullptr, nullptr}}, "    STM NAND Tools (0.6.2)", 84};

constexpr uint32_t kSearchLogged = 10;  // read-back indexes that get a searching line

}  // namespace

class BBMgr_Skip_KD_BBT_MPF_V3 : public KdTableBbt<BBMgr_Skip_KD_BBT_MPF_V3, 256> {
 public:
  static constexpr kdbbt::KdBbtPolicy kPolicy = [] {
    kdbbt::KdBbtPolicy p{};
    p.unitFile = BBM_SRC_FILE("BBMgr_Skip_KD_BBT_MPF_V3");
    p.dtorLine = "BBMgr_Skip_KD_BBT_MPF_V3: dtor\n";
    p.mpfPolicy = &mpf::kKd256Policy;
    p.readBack = true;
    p.headerZero = 84;  // information pages preset 00 up to byte 83
    p.seal = kdbbt::Seal::kRawStBch18;
    p.kind = kdbbt::Kind::kStInfo;
    p.info = &kInfo062;
    return p;
  }();

  using KdTableBbt::KdTableBbt;
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return New<BBMgr_Skip_KD_BBT_MPF_V3>(p); }

  void BeforeSetUp(char* first, size_t size) {
    m_debug_level = 1;
    std::snprintf(first, size, "Generic MPF256 BCH18 BBT was built on %s %s    dbg:%d", platform::BuildDate(),
                  platform::BuildTime(), static_cast<int>(m_debug_level));
    m_flashapi_p->EventLogPost(first);
  }
  void AfterTableSelect() {
    platform::kernel::DebugPrintf("Last Two Blocks Program FLAGs are Enabled %d %d \n",
                                  static_cast<int>(m_dev_blocks - 1), static_cast<int>(m_dev_blocks - 2));
  }

  bool BadBlocksReadNotify() override {
    m_dwTablePageCalls = 0;
    return KdTableBbt::BadBlocksReadNotify();
  }

  void PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t** ptr, ImagePageInfo& ipi) override {
    ImagePage(blk, page, mode, ptr, ipi);
    const uint32_t n = m_dev_blocks;
    uint8_t* table[MAX_SOCKET_NUM] = {};
    if (blk + 2 < n || blk >= n) return;
    ++m_dwTablePageCalls;
    if (!TablePages(blk, page, table)) return;
    const uint8_t* image = nullptr;
    for (uint32_t d = 0; d < MAX_SOCKET_NUM && image == nullptr; ++d) image = ptr[d];
    static const uint8_t kErased[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    if (image == nullptr) image = kErased;
    const bool main = blk == n - 1;
    const uint16_t active = ::ActiveDUTMaskGet();
    if (page == 0) {
      static constexpr TableText kMain = "PageDataGet->Adding  Bbt table  %d %d %d   %x %x %x %x \n";
      static constexpr TableText kMirror = "PageDataGet->Adding  tbB table  %d %d %d   %x %x %x %x \n";
      const TableText& line = main ? kMain : kMirror;
      TableLine(line, blk, page, image);
      mode = DATA_MODE_PER_SOCKET;
      for (uint32_t d = 0; d < MAX_SOCKET_NUM; ++d) ptr[d] = table[d];
      if ((active & 1u) != 0) TableLine(line, blk, page, table[0]);
      return;
    }
    // The information page: a socket whose image page already carries the
    // signature is programmed from the image.
    const bool pre = image[0] != 0xFF;
    static constexpr TableText kLines[2][2] = {{"PageDataGet-Pre-exiting 2-Signature table %d %d %d   %x %x %x %x \n",
                                                "PageDataGet->Adding 2-Signature table %d %d %d   %x %x %x %x \n"},
                                               {"PageDataGet->Pre-exiting 1-Signature table %d %d %d   %x %x %x %x \n",
                                                "PageDataGet->Adding  1-Signature table %d %d %d   %x %x %x %x \n"}};
    const TableText& line = kLines[main ? 1 : 0][pre ? 0 : 1];
    TableLine(line, blk, page, image);
    const char* signature = main ? bbmformat::kBbtMain : bbmformat::kBbtMirror;
    mode = DATA_MODE_PER_SOCKET;
    for (uint32_t d = 0; d < MAX_SOCKET_NUM; ++d) {
      if (ptr[d] == nullptr || std::memcmp(ptr[d], signature, 4) != 0) ptr[d] = table[d];
    }
  }

  int GetNumBlocksPreProg() override { return 1; }
  int GetPreProgBlock(uint32_t, uint32_t* phys) override {
    BlockNumTranslate(m_dev_blocks - 1, phys);
    platform::kernel::DebugPrintf("Block #  to PreProgram (BB-table) is: %d %d \n", static_cast<int>(m_dev_blocks - 1),
                                  static_cast<int>(phys[0]));
    return static_cast<int>(m_dev_blocks - 1);
  }

  void OnAnalyze(int index) {
    if (index >= 0 && static_cast<uint32_t>(index) < kSearchLogged) {
      EventLogF("- Searching BBTABLE pageindex:  %d %x", index, static_cast<unsigned>(m_page_size));
    }
  }
  void OnSignature(int index, uint32_t dut) {
    platform::kernel::DebugPrintf("This BBT Header is found pageindex = %d, dut = %d: in\n", index,
                                  static_cast<int>(SocketNumChange(dut + 1)));
  }
  void OnTableTaken(int index, uint32_t dut, uint32_t blk) {
    EventLogF("BB-Header & Signature was found in device: %d  block: %d  index: %d, using it...",
              static_cast<int>(SocketNumChange(dut + 1)), static_cast<int>(blk), index);
  }
  void OnTableBad(uint32_t dut, uint32_t b) {
    platform::kernel::DebugPrintf(" Marking Block Into table %x %d %x %x %x\n", static_cast<unsigned>(dut),
                                  static_cast<int>(b / 4), static_cast<unsigned>(b / 4), static_cast<unsigned>(b % 4),
                                  static_cast<unsigned>(m_readback.badInfo[b]));
  }

  uint32_t m_dwTablePageCalls = 0;
  uint32_t m_debug_level = 0;

 private:
  // Call count, block, page and the first four bytes of the page.
  using TableText = FmtInts<7>;
  void TableLine(const TableText& line, uint32_t blk, uint32_t page, const uint8_t* bytes) const {
    EventLogF(line, static_cast<int>(m_dwTablePageCalls), static_cast<int>(blk), static_cast<int>(page),
              static_cast<unsigned>(bytes[0]), static_cast<unsigned>(bytes[1]), static_cast<unsigned>(bytes[2]),
              static_cast<unsigned>(bytes[3]));
  }
};

BBM_REGISTER_CLASS(335, "BBMgr_Skip_KD_BBT_MPF_V3", BBMgr_Skip_KD_BBT_MPF_V3)
