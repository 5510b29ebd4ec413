// Scheme 323 "Skip BBT MPF QW37ECC HCC": the KD partition model, and every
// block of the device programmed: each partition's data with the two marker
// words (85 19 03 20, 08 00 00 00) in spare bytes 12-19 of page 0, its
// reserve blocks and the good blocks above the last partition with a marker
// page (erased but for the words) in page 0, and each socket's two highest
// good blocks with a 2-bit table page ("Bbt0" / "1tbB" at spare 12, version
// 1 at spare 16, no code; pages 1-63 erased). Tables are read back from the
// four top blocks, the pattern looked for at main bytes + "Spare area size
// in data file".
//
// Map entries: a partition's logical blocks skip its bad blocks up to End
// (its reserve included; past End no block); above the last partition up
// to N-5 each block on itself; N-1 and N-2 on the two highest good blocks;
// N-3 and N-4, where no partition holds them, on themselves unless bad or
// a table block. Every other logical block has no block (kNoBlock).
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <utility>

#include "bbm/BBMgr_Skip.h"
#include "bbm/core/ImageReach.h"
#include "bbm/core/TableReadback.h"
#include "bbm/format/BbtDescriptor.h"
#include "bbm/partition/KdPartitions.h"
#include "frame/LM_Phapi.h"
#include "platform/kernel.h"

namespace {

constexpr const char* kFile = BBM_SRC_FILE("BBMgr_Skip_BBT_MPF_QW37ECC_HCC");
constexpr uint32_t kWorkSpace = 0x200000;
constexpr uint32_t kPatternAt = 12;  // spare byte of the pattern, and of the first marker word
constexpr uint32_t kVersionAt = 16;
constexpr uint8_t kMarkers[8] = {0x85, 0x19, 0x03, 0x20, 0x08, 0x00, 0x00, 0x00};
constexpr uint32_t kSpareNeeded = kPatternAt + sizeof kMarkers;

inline constexpr mpf::MpfPolicy kPolicy = [] {
  mpf::MpfPolicy policy = mpf::kKdPolicy;
  policy.refuseNoData = true;  // its reserve would start inside the partition before it
  // The tables stay in the top four blocks (a socket with more than two of
  // them bad fails) and are read back from there.
  policy.tableAreaBlocks = 4;
  policy.tableAreaMaxBad = false;
  return policy;
}();

}  // namespace

class BBMgr_Skip_BBT_MPF_QW37ECC_HCC : public mpf::MpfScheme<BBMgr_Skip_BBT_MPF_QW37ECC_HCC, BBMgr_Skip>,
                                       public mpf::KdMembers {
 public:
  static constexpr const mpf::MpfPolicy& kMpfPolicy = kPolicy;

  explicit BBMgr_Skip_BBT_MPF_QW37ECC_HCC(const BB_SCHEME_PARAMS& p) : MpfScheme(p, kFile) {
    m_dwMainBytes = m_dev_word_size * m_page_size;
    m_dwSpareBytes = m_dev_word_size * m_spare_sz_words;
    m_dwPageBytes = m_dwMainBytes + m_dwSpareBytes;
    m_dwBlockBytes = m_pages_per_blk * m_dwPageBytes;
  }
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return New<BBMgr_Skip_BBT_MPF_QW37ECC_HCC>(p); }
  ~BBMgr_Skip_BBT_MPF_QW37ECC_HCC() override {
    platform::kernel::DebugPrintf("BBMgr_Skip_BBT_MPF_QW37ECC_HCC: dtor\n");
    for (uint8_t** p : {&m_readback.badInfo, &m_pbyProgSelected}) {
      if (*p != nullptr) m_flashapi_p->MemFree(*p);
      *p = nullptr;
    }
    mpf::Release(*this, m_dwBlockMap, m_pSpecialBBmark);
  }

  int Initialize() override {
    mpf::SetUpKd(*this, *this, kPolicy);
    const uint32_t n = m_dev_blocks;
    for (auto [p, text] : {std::pair{&m_readback.badInfo, "No enough memory for m_pbyReadMask"},
                           std::pair{&m_pbyProgSelected, "No enough memory for m_pbyProgSelected"}}) {
      if (*p == nullptr) *p = static_cast<uint8_t*>(m_flashapi_p->MemAlloc(n));
      if (*p == nullptr) {
        ErrorF(TC_NO_MEMORY, __LINE__, "%s", text);
        return 1;
      }
    }
    uint32_t spareInFile = 0;
    SFValueGetPrivate("Spare area size in data file", &spareInFile, __LINE__, kFile);
    m_dwBbtSigOffset = m_mainarea_sz_bytes + spareInFile;
    if (m_spare_sz_bytes < kSpareNeeded) {
      ErrorF(TC_JOB_SETUP, __LINE__, "The spare area must hold the table pattern and the marker words (%u bytes).",
             kSpareNeeded);
      return 1;
    }
    // Every block is written through the image's pages of its logical block.
    bbmcore::ImageReachCheck(*this, n - 2, n - 1);
    FlashProgAPI* api = m_flashapi_p;
    api->SectorSelectSet(SECTOR_MAP_PROG, n - 1, 1);
    api->SectorSelectSet(SECTOR_MAP_PROG, n - 2, 1);
    api->SectorMapCommit();
    // The scheme decides per page what each block gets: all are selected.
    for (uint32_t b = 0; b < n; ++b) {
      m_pbyProgSelected[b] = api->SectorSelectedGet(SECTOR_MAP_PROG, b) ? 1 : 0;
      if (m_pbyProgSelected[b] == 0) api->SectorSelectSet(SECTOR_MAP_PROG, b, 1);
    }
    api->SectorMapCommit();
    void* work = nullptr;
    if (api->WorkBufGet(&work) < kWorkSpace || work == nullptr) {
      ErrorF(TC_NO_MEMORY, __LINE__, "Work Space not large enough, check Database !!!");
      return 1;
    }
    m_work_p = static_cast<uint8_t*>(work);
    m_table = {bbmformat::BbtLayout::kLinear,
               m_mainarea_sz_bytes + kPatternAt,
               {bbmformat::kBbtMain, bbmformat::kBbtMirror},
               m_mainarea_sz_bytes + kVersionAt,
               0x01,
               false,  // the version is not checked
               bbmformat::BbtSeal::kNone};
    m_reader = m_table;
    m_reader.patternAt = m_dwBbtSigOffset;
    m_readback.Reset(*this);
    return 0;
  }

  void NewDevicesNotify() override {
    MpfScheme::NewDevicesNotify();
    for (uint32_t& b : m_dwTableFoundBlock) b = 0;
    m_readback.Reset(*this);
    if (m_work_p != nullptr) std::memset(m_work_p, 0xFF, WorkPages() * m_dwPageBytes);
  }

  // Steps after the partition walk, per socket.
  void MapBlocks() {
    mpf::MapBlocks(*this, kPolicy, View());
    const uint32_t n = m_dev_blocks;
    uint32_t last = kNoLast;
    for (uint32_t p = 0; p < 16; ++p) last = IsPartitionUsed(p) ? p : last;
    for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) {
      uint32_t* map = m_dwBlockMap[i];
      if (map == nullptr) continue;
      uint32_t top = 0;
      for (const BadBlkTable& e : BadList(i)) top += e.bad_blk + TableArea() >= n ? 1 : 0;
      if (top > 2) {
        EventLogF("Reject NAND as more than 2 blocks are bad, for BBT!");
        if ((::ActiveDUTMaskGet() & (1u << i)) != 0) FailSocket(i, 0, nullptr);
      }
      // Above the last partition: each good block on itself.
      if (last != kNoLast) {
        for (uint64_t m = uint64_t{m_dwPartEnd[last]} + 1; m + 5 <= n; ++m) {
          map[m] = IsListedBad(i, static_cast<uint32_t>(m)) ? mpf::kNoBlock : static_cast<uint32_t>(m);
        }
      }
    }
    // N-1 and N-2 on the two highest good blocks; a data block on either fails the socket.
    mpf::KdTopBlocks(*this, View(), kPolicy);
    for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) {
      uint32_t* map = m_dwBlockMap[i];
      if (map == nullptr || n < kPolicy.tableAreaBlocks) continue;
      for (uint32_t l = n - 4; l <= n - 3; ++l) {
        if (InPartition(l)) continue;
        const bool taken = l == map[n - 1] || l == map[n - 2] || IsListedBad(i, l);
        map[l] = taken ? mpf::kNoBlock : l;
      }
    }
  }

  bool BadBlocksReadNotify() override {
    if (MpfScheme::BadBlocksReadNotify()) return true;
    if (m_work_p == nullptr) return false;
    std::memset(m_work_p, 0xFF, WorkPages() * m_dwPageBytes);
    for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) {
      for (uint32_t copy = 0; copy < 2; ++copy) {
        bbmformat::BbtWriter w(m_table, TablePage(i, copy), m_dwPageBytes, copy == 1);
        for (const BadBlkTable& e : BadList(i)) w.MarkBad(e.bad_blk, m_dev_blocks);
        w.Seal();
      }
    }
    std::memcpy(MarkerPage() + m_mainarea_sz_bytes + kPatternAt, kMarkers, sizeof kMarkers);
    return false;
  }

  void PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t** ptr, ImagePageInfo& ipi) override {
    MpfScheme::PageDataGet(blk, page, mode, ptr, ipi);
    const uint32_t n = m_dev_blocks;
    if (m_work_p == nullptr || blk >= n) return;
    if (blk + 2 >= n) {
      mode = DATA_MODE_PER_SOCKET;
      for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) ptr[i] = page == 0 ? TablePage(i, blk == n - 1 ? 0 : 1) : Erased();
      return;
    }
    const bool first = page % m_pages_per_blk == 0;
    if (m_pbyProgSelected[blk] != 0) {
      // The image's page with the marker words, in a copy: the host's window stays as it is.
      if (!first) return;
      const uint8_t* image = nullptr;
      for (uint32_t i = 0; i < MAX_SOCKET_NUM && image == nullptr; ++i) image = ptr[i];
      if (image == nullptr) return;
      std::memcpy(MarkedCopy(), image, m_dwPageBytes);
      std::memcpy(MarkedCopy() + m_mainarea_sz_bytes + kPatternAt, kMarkers, sizeof kMarkers);
      for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) ptr[i] = ptr[i] != nullptr ? MarkedCopy() : nullptr;
      return;
    }
    mode = DATA_MODE_PER_SOCKET;
    for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) {
      const uint32_t* map = m_dwBlockMap[i];
      ptr[i] = first && map != nullptr && map[blk] != mpf::kNoBlock ? MarkerPage() : nullptr;
    }
  }

  BBMARK_STYLE_E BB_QueryStyle() override { return BBMARK_TABLE; }
  int BB_InitialHandleBBMark() override {
    m_readback.Reset(*this);
    for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) m_bBbt0Found[i] = m_bBbt1Found[i] = 0;
    return 1;
  }
  int BB_TableQueryPage(int index, int& blk, int& page) override {
    return bbmcore::TableReadback::QueryTopPage0(*this, index, TableArea(), blk, page);
  }
  int BB_TableGetNumPages() override { return 8; }
  int BB_TableAnalyzeResult(int index, uint16_t** pages) override {
    if (index < 0 || index >= static_cast<int>(TableArea()) || m_work_p == nullptr) return 0;
    const uint16_t active = ::ActiveDUTMaskGet();
    bool any = false;
    for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) {
      if ((active & (1u << i)) == 0 || pages[i] == nullptr) continue;
      any = true;
      if (m_readback.found[i]) continue;
      uint8_t* raw = ReadPage();
      BBTable_Flexmemcpy(raw, reinterpret_cast<uint8_t*>(pages[i]), m_dwPageBytes, 8);
      const bbmformat::BbtReader r(m_reader, raw, m_mainarea_sz_bytes, m_dev_blocks);
      if (m_dwBbtSigOffset + 4 > m_dwPageBytes) continue;
      const int copy = r.Copy();
      if (copy < 0) continue;
      (copy == 0 ? m_bBbt0Found : m_bBbt1Found)[i] = 1;
      r.ForEachBad([&](uint32_t b) {
        m_readback.MarkBad(*this, i, b);
        platform::kernel::DebugPrintf("dut#%d found bb at block = #%d\n", static_cast<int>(i), static_cast<int>(b));
      });
      m_dwTableFoundBlock[i] = m_dev_blocks - 1 - static_cast<uint32_t>(index);
      m_readback.Found(i, m_dwTableFoundBlock[i], index);
    }
    return any ? 1 : 0;
  }
  int BB_GetBadBlockInfo(uint8_t* info) override { return m_readback.Decide(*this, info) ? 1 : 0; }

  uint32_t m_dwMainBytes = 0;
  uint32_t m_dwSpareBytes = 0;
  uint32_t m_dwPageBytes = 0;
  uint32_t m_dwBlockBytes = 0;
  uint32_t m_dwBbtSigOffset = 0;
  uint8_t* m_pbyProgSelected = nullptr;
  uint8_t m_bBbt0Found[MAX_SOCKET_NUM] = {};
  uint8_t m_bBbt1Found[MAX_SOCKET_NUM] = {};
  bbmcore::TableReadback m_readback;  // m_pbyReadMask, m_iTableFoundIndex
  uint32_t m_dwTableFoundBlock[MAX_SOCKET_NUM] = {};
  uint8_t* m_work_p = nullptr;

 private:
  uint32_t TableArea() const { return mpf::TableAreaBlocks(*this, kMpfPolicy); }
  static constexpr uint32_t kNoLast = 0xFFFFFFFFu;

  // Work-space pages: per DUT the main and mirror table pages, then the
  // erased page, the marker page, the marked image copy and the read page.
  static constexpr uint32_t WorkPages() { return 2 * MAX_SOCKET_NUM + 4; }
  uint8_t* TablePage(uint32_t i, uint32_t copy) const { return m_work_p + (2 * i + copy) * m_dwPageBytes; }
  uint8_t* Erased() const { return m_work_p + 2 * MAX_SOCKET_NUM * m_dwPageBytes; }
  uint8_t* MarkerPage() const { return Erased() + m_dwPageBytes; }
  uint8_t* MarkedCopy() const { return Erased() + 2 * m_dwPageBytes; }
  uint8_t* ReadPage() const { return Erased() + 3 * m_dwPageBytes; }

  bool InPartition(uint32_t l) const {
    for (uint32_t p = 0; p < 16; ++p) {
      if (IsPartitionUsed(p) && m_dwPartStart[p] <= l && l <= m_dwPartEnd[p]) return true;
    }
    return false;
  }

  bbmformat::BbtDescriptor m_table{};
  bbmformat::BbtDescriptor m_reader{};
};

BBM_REGISTER_CLASS(323, "BBMgr_Skip_BBT_MPF_QW37ECC_HCC", BBMgr_Skip_BBT_MPF_QW37ECC_HCC)
