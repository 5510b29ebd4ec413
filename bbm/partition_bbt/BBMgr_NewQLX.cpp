// Scheme 313 "NewQLX MP With BBT": sixteen "QMP Partition N" partitions with
// an Attribute each; a partition whose Attribute is set (not 0xFFFFFFFF) is
// placed downward from its End, its data run being its last Length blocks,
// the others skip upward from Start. Logical N-1 ("Bbt0") and N-2 ("1tbB")
// carry each socket's two-bit table in page 0, placed by the partition maps:
// a bad block's pair is 10 (its low bit cleared), the spare holds the
// pattern at 8, the "Version Number" byte at 12 and per 512-byte chunk k the
// inverted 3-byte Hamming code at 16k + 2. With "bad block detection" the top
// maximum-bad-blocks blocks are read back and every table found is merged;
// a socket without one among sockets with one fails (READ 0x4242).
#include <cstring>
#include <initializer_list>

#include "bbm/codec/HammingCodes.h"
#include "bbm/core/ImageReach.h"
#include "bbm/core/TableReadback.h"
#include "bbm/partition/BBMgr_Qualcomm.h"
#include "bbm/partition/KdPartitions.h"
#include "bbm/partition/MpfCore.h"
#include "frame/LM_Phapi.h"
#include "platform/kernel.h"

namespace {

constexpr mpf::MpfPolicy kNewQlx = [] {
  mpf::MpfPolicy policy = mpf::kGapsSkt;
  policy.assertEnd = "assert failed: endBlock < m_dev_blocks";
  policy.assertStart = "assert failed: logBlock >= 0";
  // The tables ride on the partition maps' N-1 and N-2; the read-back looks
  // at the top "BB: max allowed" blocks.
  policy.tableAreaMaxBad = true;
  return policy;
}();
constexpr uint32_t kPatternAt = 8;  // spare bytes
constexpr uint32_t kVersionAt = 12;
constexpr uint32_t kChunk = 512;
constexpr uint32_t kCodeAt = 2;  // spare byte 16k + 2 of chunk k
constexpr uint32_t kCodeStride = 16;
const char* const kMemoryText = "No Enough memory allocated\n";

// A 2-bit entry read back: 10 is this table's bad, 00 the convention's; 01
// and 11 are good.
bool ReadBad(uint8_t pair) { return pair == 2 || pair == 0; }

}  // namespace

class BBMgr_NewQLX : public mpf::MpfScheme<BBMgr_NewQLX, BBMgr_Qualcomm>, public mpf::KdMembers {
 public:
  static constexpr const mpf::MpfPolicy& kMpfPolicy = kNewQlx;

  explicit BBMgr_NewQLX(const BB_SCHEME_PARAMS& p) : MpfScheme(p, BBM_SRC_FILE("BBMgr_NewQLX")) {}
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return New<BBMgr_NewQLX>(p); }

  int Initialize() override {
    BadBlockMgr::Initialize();
    const uint32_t n = m_dev_blocks;
    // The table path serves 8-bit parts only; refused before anything is programmed.
    if (m_dev_word_size != 1) {
      platform::kernel::DebugPrintf("16 bit width is not supported in BBMgr_NewQLX at this version!!!");
      ErrorF(TC_JOB_SETUP, __LINE__, "16 bit width is not supported!");
      return 1;
    }
    if (n < 2 || n / 4 > m_mainarea_sz_bytes) {
      ErrorF(TC_JOB_SETUP, __LINE__, "The bad block table of %u blocks does not fit one page.", n);
      return 1;
    }
    const mpf::PartitionView v = View();
    mpf::ReadTable(*this, kMpfPolicy, v);
    m_dwVersion = 1;
    SFValueGetPrivate("Version Number", &m_dwVersion, __LINE__, UnitFile());
    for (uint32_t k = 0; k < 16; ++k) {
      m_placement[k] = m_dwPartAttribute[k] != 0xFFFFFFFFu ? mpf::Placement::kDown : mpf::Placement::kSkip;
    }
    mpf::Validate(*this, kMpfPolicy, v);
    // The tables ride on logical N-1 and N-2, which only a partition's data
    // run places.
    for (uint32_t log : {n - 1, n - 2}) {
      bool data = false;
      for (uint32_t k = 0; k < 16 && !data; ++k) {
        data = IsPartitionUsed(k) && mpf::DataStart(v, k) <= log && log < mpf::DataStart(v, k) + m_dwPartLength[k];
      }
      if (!data) {
        ErrorF(TC_JOB_SETUP, __LINE__, "Block %u is no data block of a partition: the bad block tables have no place.",
               log);
        return 1;
      }
    }
    bbmcore::ImageReachCheck(*this, n - 2, n - 1);
    mpf::ApplyProgramMap(*this, kMpfPolicy, v, m_dwPartGap);
    if (m_readback.badInfo == nullptr) {
      m_readback.badInfo = static_cast<uint8_t*>(m_flashapi_p->MemAlloc(n));
      if (m_readback.badInfo == nullptr) {
        ErrorF(TC_ASSERT, __LINE__, "assert failed: m_BadBlockInfo_p");
        return 1;
      }
    }
    m_BadBlockInfo_p = m_readback.badInfo;
    mpf::AllocMaps(*this, v, kMemoryText, TC_JOB_SETUP);
    SocketPagesAlloc(m_pTablePage, m_page_sz_bytes, __LINE__, 0xFF, TC_JOB_SETUP, kMemoryText);
    SocketPagesAlloc(m_pReadPage, m_page_sz_bytes, __LINE__, 0xFF, TC_JOB_SETUP, kMemoryText);
    mpf::BuildTrioTableForPages(*this, m_pSpecialBBmark, true);
    m_readback.Reset(*this);
    return 0;
  }

  bool BadBlocksReadNotify() override {
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    MapBlocks();
    CreateBBT();
    return false;
  }

  void PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t** ptr, ImagePageInfo& ipi) override {
    const uint32_t n = m_dev_blocks;
    if (blk >= NumBlocksProgGet() || page >= m_pages_per_blk) {
      ErrorF(TC_ADDR_RANGE, __LINE__, nullptr);
      return;
    }
    MpfScheme::PageDataGet(blk, page, mode, ptr, ipi);
    if (blk + 2 < n) return;
    if (page != 0) {
      // Only page 0 of the table blocks is programmed.
      mode = DATA_MODE_SHARED;
      for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) ptr[i] = nullptr;
      return;
    }
    mode = DATA_MODE_PER_SOCKET;
    const uint16_t active = ::ActiveDUTMaskGet();
    for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) {
      if ((active & (1u << i)) == 0 || ptr[i] == nullptr || m_pTablePage[i] == nullptr) continue;
      SealPage(m_pTablePage[i], blk == n - 1);
      ptr[i] = m_pTablePage[i];
    }
  }

  int HasSpecialBBmark() override { return 0; }
  int GetNumBlocksPreProg() override { return 2; }
  int GetPreProgBlock(uint32_t index, uint32_t* phys) override {
    const uint32_t blk = m_dev_blocks - 1 - index;
    BlockNumTranslate(blk, phys);
    EventLogF("PreProgram (BB-table) Block # %d ", static_cast<int>(blk));
    return static_cast<int>(blk);
  }

  BBMARK_STYLE_E BB_QueryStyle() override { return BBMARK_TABLE; }
  int BB_InitialHandleBBMark() override {
    m_readback.Reset(*this);
    m_bTableFound = 0;
    return 1;
  }
  int BB_TableGetNumPages() override { return static_cast<int>(SearchBlocks()); }
  int BB_TableQueryPage(int index, int& blk, int& page) override {
    if (index < 0 || static_cast<uint32_t>(index) >= SearchBlocks()) return 0;
    blk = static_cast<int>(m_dev_blocks - 1 - static_cast<uint32_t>(index));
    page = 0;
    return 1;
  }
  int BB_TableAnalyzeResult(int index, uint16_t** pages) override {
    if (index < 0 || static_cast<uint32_t>(index) >= SearchBlocks()) return 0;
    const uint32_t blk = m_dev_blocks - 1 - static_cast<uint32_t>(index);
    const uint16_t active = ::ActiveDUTMaskGet();
    const uint32_t mapBytes = m_dev_blocks / 4 < m_mainarea_sz_bytes ? m_dev_blocks / 4 : m_mainarea_sz_bytes;
    for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) {
      uint8_t* read = m_pReadPage[i];
      if ((active & (1u << i)) == 0 || pages[i] == nullptr || read == nullptr) continue;
      std::memset(read, 0xFF, m_page_sz_bytes);
      BBTable_Flexmemcpy(read, reinterpret_cast<uint8_t*>(pages[i]), m_page_sz_bytes, 8);
      const uint8_t* pattern = read + m_mainarea_sz_bytes + kPatternAt;
      if (std::memcmp(pattern, "Bbt0", 4) != 0 && std::memcmp(pattern, "1tbB", 4) != 0) continue;
      for (uint32_t k = 0; k < mapBytes; ++k) {
        if (read[k] == 0xFF) continue;
        for (uint32_t j = 0; j < 4; ++j)
          if (ReadBad(static_cast<uint8_t>((read[k] >> (2 * j)) & 3u))) m_readback.MarkBad(*this, i, 4 * k + j);
      }
      m_readback.Found(i, blk, index);
      m_bTableFound = 1;
    }
    return 1;
  }
  int BB_GetBadBlockInfo(uint8_t* info) override { return m_readback.Decide(*this, info) ? 1 : 0; }

  ~BBMgr_NewQLX() override {
    SocketPagesFree(m_pTablePage);
    SocketPagesFree(m_pReadPage);
    if (m_readback.badInfo != nullptr) m_flashapi_p->MemFree(m_readback.badInfo);
    m_readback.badInfo = m_BadBlockInfo_p = nullptr;
    mpf::Release(*this, m_dwBlockMap, m_pSpecialBBmark);
  }

  mpf::PartitionView View() {
    mpf::PartitionView v = KdMembers::View();
    v.placement = m_placement;
    return v;
  }
  void MapBlocks() { mpf::MapBlocks(*this, kMpfPolicy, View()); }

  // Each socket's table page from its list: 11 good, 10 bad.
  void CreateBBT() {
    for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) {
      uint8_t* page = m_pTablePage[i];
      if (page == nullptr) continue;
      std::memset(page, 0xFF, m_page_sz_bytes);
      for (const BadBlkTable& e : BadList(i)) {
        page[e.bad_blk / 4] = static_cast<uint8_t>(page[e.bad_blk / 4] & ~(1u << (2 * (e.bad_blk % 4))));
      }
    }
  }

  uint32_t m_dwVersion = 1;
  uint8_t* m_pTablePage[MAX_SOCKET_NUM] = {};
  uint8_t m_bTableFound = 0;
  uint8_t* m_BadBlockInfo_p = nullptr;  // the read-back's mask (m_readback.badInfo)
  uint8_t* m_pReadPage[MAX_SOCKET_NUM] = {};
  bbmcore::TableReadback m_readback;

 private:
  uint32_t SearchBlocks() const { return mpf::TableAreaBlocks(*this, kMpfPolicy); }

  // Pattern, version and the chunk codes into the spare of a table page.
  void SealPage(uint8_t* page, bool main) const {
    uint8_t* spare = page + m_mainarea_sz_bytes;
    std::memcpy(spare + kPatternAt, main ? "Bbt0" : "1tbB", 4);
    spare[kVersionAt] = static_cast<uint8_t>(m_dwVersion);
    for (uint32_t k = 0; k < m_mainarea_sz_bytes / kChunk && kCodeStride * k + kCodeAt + 3 <= m_spare_sz_bytes; ++k) {
      uint8_t c[3];
      ECC_Falkestra_3BYTE(page + kChunk * k, static_cast<int>(kChunk), c);
      spare[kCodeStride * k + kCodeAt] = c[1];
      spare[kCodeStride * k + kCodeAt + 1] = c[0];
      spare[kCodeStride * k + kCodeAt + 2] = c[2];
    }
  }

  mpf::Placement m_placement[16]{};
};

BBM_REGISTER_CLASS(313, "BBMgr_NewQLX", BBMgr_NewQLX)
