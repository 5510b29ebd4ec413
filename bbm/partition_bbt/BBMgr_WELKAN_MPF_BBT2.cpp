// Scheme 308 "WELKAN Multiple Partition style": sixteen "QMP Partition N"
// partitions skipped as id 26 does, and per socket a two-bit bad-block table
// ("Bbt0" in the highest good block, "1tbB" in the next good block below it,
// page 0 of each) laid out in 540-byte sectors as the target's controller
// reads them: 512 map bytes, their 10-byte Reed-Solomon code (WelkanRsCode),
// then in sector 0 the version, the pattern, three 0xFF and the code of those
// eight bytes. Sector s holds blocks 2048 s ... 2048 s + 2047; bytes after the
// last whole sector stay 0xFF. Nothing is read back.
#include <cstring>
#include <initializer_list>
#include <new>

#include "bbm/core/ImageReach.h"
#include "bbm/format/BlockMap2.h"
#include "bbm/partition/BBMgr_Qualcomm.h"
#include "bbm/partition/MpfCore.h"
#include "bbm/partition_bbt/Rs10Ecc.h"
#include "frame/ByteOrder.h"
#include "platform/kernel.h"

namespace {

constexpr uint32_t kSector = 540;
constexpr uint32_t kSectorBlocks = 2048;
constexpr uint32_t kDataCodeAt = 512;  // code of sector bytes 0 .. 511
constexpr uint32_t kSpareAt = 522;     // version, pattern, FF FF FF
constexpr uint32_t kSpareBytes = 8;
constexpr uint32_t kSpareCodeAt = 530;  // code of the eight spare bytes
constexpr uint32_t kVersion = 0x01;

}  // namespace

class BBMgr_WELKAN_MPF_BBT2 : public mpf::MpfScheme<BBMgr_WELKAN_MPF_BBT2, BBMgr_Qualcomm>, public mpf::Mpf16Members {
 public:
  static constexpr const mpf::MpfPolicy& kMpfPolicy = mpf::kGapsSkt;

  explicit BBMgr_WELKAN_MPF_BBT2(const BB_SCHEME_PARAMS& p) : MpfScheme(p, BBM_SRC_FILE("BBMgr_WELKAN_MPF_BBT2")) {
    platform::kernel::DebugPrintf("BBMgr_WELKAN_MPF_BBT2: ctor\n");
  }
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return New<BBMgr_WELKAN_MPF_BBT2>(p); }

  int Initialize() override {
    BadBlockMgr::Initialize();
    platform::kernel::DebugPrintf("BBMgr_WELKAN_MPF_BBT2: Initialize\n");
    for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) {
      for (uint8_t** page : {&m_pMirrorPage[i], &m_pMainPage[i]}) {
        if (*page == nullptr) *page = new (std::nothrow) uint8_t[m_page_sz_bytes];
        if (*page == nullptr) {
          ErrorF(TC_NO_MEMORY, __LINE__, "Not enough memory for the table pages");
          return 1;
        }
      }
      PageClear(m_pMirrorPage[i], true);
      PageClear(m_pMainPage[i], false);
    }
    mpf::SetUp16(*this, kMpfPolicy, *this);
    const uint32_t n = m_dev_blocks;
    m_dwMirrorLogBlock = n - 2;
    m_dwMainLogBlock = n - 1;
    m_flashapi_p->SectorSelectSet(SECTOR_MAP_PROG, m_dwMirrorLogBlock, 1);
    m_flashapi_p->SectorSelectSet(SECTOR_MAP_PROG, m_dwMainLogBlock, 1);
    m_flashapi_p->SectorMapCommit();
    // The tables are programmed through the image's pages of N-2 and N-1.
    bbmcore::ImageReachCheck(*this, m_dwMirrorLogBlock, m_dwMainLogBlock);
    mpf::BuildTrioTableForPages(*this, m_pSpecialBBmark, false);
    return 0;
  }

  bool BadBlocksReadNotify() override {
    platform::kernel::DebugPrintf("BBMgr_WELKAN_MPF_BBT2: BadBlocksReadNotify\n");
    return MpfScheme::BadBlocksReadNotify();
  }

  void MapBlocks() {
    platform::kernel::DebugPrintf("BBMgr_WELKAN_MPF_BBT2: MapBlocks\n");
    mpf::MapBlocks(*this, kMpfPolicy, View());
    platform::kernel::DebugPrintf("Searching physical location of main,mirror BBT\n");
    for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) {
      if (!BuildTables(i)) return;
      // The highest good block takes the main table, the next good block
      // below it the mirror; no lower limit.
      m_location_main[i] = NthGoodFromTop(i, 0, 0);
      m_location_mirror[i] = NthGoodFromTop(i, 1, 0);
      if (m_dwBlockMap[i] == nullptr) continue;
      m_dwBlockMap[i][m_dwMainLogBlock] = m_location_main[i];
      m_dwBlockMap[i][m_dwMirrorLogBlock] = m_location_mirror[i];
      const uint32_t tables[2] = {m_location_main[i], m_location_mirror[i]};
      mpf::TableBlocksTaken(*this, View(), i, tables, 2);
    }
  }

  void PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t** ptr, ImagePageInfo& ipi) override {
    if (blk != m_dwMainLogBlock && blk != m_dwMirrorLogBlock) {
      MpfScheme::PageDataGet(blk, page, mode, ptr, ipi);
      return;
    }
    BadBlockMgr::PageDataGet(blk, page, mode, ptr, ipi);
    // Only page 0 of the two table blocks is programmed.
    mode = page == 0 ? DATA_MODE_PER_SOCKET : DATA_MODE_SHARED;
    for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) {
      ptr[i] = page != 0 ? nullptr : blk == m_dwMainLogBlock ? m_pMainPage[i] : m_pMirrorPage[i];
    }
  }

  ~BBMgr_WELKAN_MPF_BBT2() override {
    platform::kernel::DebugPrintf("BBMgr_WELKAN_MPF_BBT2: dtor\n");
    mpf::Release16(*this, *this);
    for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) {
      delete[] m_pMirrorPage[i];
      delete[] m_pMainPage[i];
      m_pMirrorPage[i] = m_pMainPage[i] = nullptr;
    }
  }

  uint8_t* m_pMirrorPage[MAX_SOCKET_NUM] = {};
  uint8_t* m_pMainPage[MAX_SOCKET_NUM] = {};
  uint32_t m_location_mirror[MAX_SOCKET_NUM] = {};
  uint32_t m_location_main[MAX_SOCKET_NUM] = {};
  uint32_t m_dwMirrorLogBlock = 0;
  uint32_t m_dwMainLogBlock = 0;

 private:
  uint32_t WholeSectors() const { return m_page_sz_bytes / kSector; }

  // Erased page with sector 0's spare template: version, pattern, FF FF FF
  // and the code of those eight bytes.
  void PageClear(uint8_t* page, bool mirror) const {
    std::memset(page, 0xFF, m_page_sz_bytes);
    if (WholeSectors() == 0) return;
    uint8_t* spare = page + kSpareAt;
    spare[0] = kVersion;
    std::memcpy(spare + 1, mirror ? "1tbB" : "Bbt0", 4);
    WelkanRsCode(spare, kSpareBytes, page + kSpareCodeAt);
  }

  // DUT i's two pages from its list; false (553 raised) for a bad block the
  // sectors cannot hold.
  bool BuildTables(uint32_t i) {
    uint8_t* pages[2] = {m_pMainPage[i], m_pMirrorPage[i]};
    PageClear(pages[0], false);
    PageClear(pages[1], true);
    const uint32_t sectors = WholeSectors();
    for (const BadBlkTable& e : BadList(i)) {
      const uint32_t s = e.bad_blk / kSectorBlocks;
      if (s >= sectors) {
        ErrorF(TC_JOB_SETUP, __LINE__,
               "Can't find the location of Bad Block Marking in Bad Block Table. It would be exceeded the range.");
        return false;
      }
      uint32_t at = 0;
      uint8_t mask = 0;
      bbmformat::ParseBlockNum(e.bad_blk % kSectorBlocks, at, mask);
      for (uint8_t* page : pages) page[s * kSector + at] &= mask;
    }
    uint32_t coded = m_dev_blocks / kSectorBlocks;
    if (coded == 0) coded = 1;
    if (coded > sectors) coded = sectors;
    for (uint8_t* page : pages) {
      for (uint32_t s = 0; s < coded; ++s) {
        WelkanRsCode(page + s * kSector, static_cast<int>(kDataCodeAt), page + s * kSector + kDataCodeAt);
      }
      if (m_dev_word_size == 2) SwapBytePairs(page, m_page_sz_bytes);
    }
    return true;
  }
};

BBM_REGISTER_CLASS(308, "BBMgr_WELKAN_MPF_BBT2", BBMgr_WELKAN_MPF_BBT2)
