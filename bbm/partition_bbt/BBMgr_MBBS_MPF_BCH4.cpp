// Scheme 249 "Multi bad block scheme multi partition style": up to sixteen
// "ALG_MBBS: Partition N" partitions (Start, Length, Size); partitions 0 ..
// "ALG_MBBS: BBS 0 partition" are placed block for block, each group of
// "MBBS BCH4: Blocks Group for U-Boot" blocks keeping a good one, the later
// ones skip bad blocks inside the partition. Every socket gets a two-bit
// table ("Bbt0" on logical N-1, "1tbB" on N-2) in page 0 of the first two
// good blocks counted down over the table area from "BB-Table location":
// map from main byte 0, the pattern at spare 56, the version at spare 60,
// each 512-byte chunk's 8-byte BCH code (BCH_4bits_m13) at spare 8k; the page
// is programmed in its physical order, each chunk followed by its code, then
// spare 32-63. Tables on the parts are read back from the table area; a
// table read keeps its map and gets its version + 1, a new one has 0xFF (or
// "MBBS BCH4: BB-Table Init Version" when set). In a set where only some
// parts carry a table the marks are scanned; a table read is still kept, and
// the blocks it lists bad count as bad on its socket beside the scan's.
// "Good Block N number" blocks found bad fail their sockets.
#include <cstdio>
#include <cstring>

#include "bbm/codec/BchCodes.h"
#include "bbm/core/ImageReach.h"
#include "bbm/format/BlockMap2.h"
#include "bbm/partition/BBMgr_Qualcomm.h"
#include "bbm/partition/MbbsPartitions.h"
#include "bbm/partition/MpfCore.h"
#include "frame/ByteOrder.h"
#include "frame/LM_Phapi.h"
#include "platform/kernel.h"

namespace {

constexpr uint32_t kMainBytes = 2048;
constexpr uint32_t kChunk = 512;
constexpr uint32_t kCodeBytes = 8;
constexpr uint32_t kSpareKept = 32;  // logical spare bytes 32 .. 63 follow the chunks
constexpr uint32_t kPatternAt = 56;  // logical spare bytes
constexpr uint32_t kVersionAt = 60;
constexpr uint8_t kBBMark[4] = {252, 243, 207, 63};
const char* const kTableMagic[2] = {"Bbt0", "1tbB"};
constexpr uint8_t kExistHigh = 0xF0;

}  // namespace

class BBMgr_MBBS_MPF_BCH4 : public mpf::MpfScheme<BBMgr_MBBS_MPF_BCH4, BBMgr_Qualcomm>, public mpf::Mpf16Members {
 public:
  static constexpr const mpf::MpfPolicy& kMpfPolicy = mpf::kMbbsPolicy;

  explicit BBMgr_MBBS_MPF_BCH4(const BB_SCHEME_PARAMS& p) : MpfScheme(p, BBM_SRC_FILE("BBMgr_MBBS_MPF_BCH4")) {}
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return New<BBMgr_MBBS_MPF_BCH4>(p); }

  int Initialize() override {
    BadBlockMgr::Initialize();
    const uint32_t n = m_dev_blocks;
    if (m_mainarea_sz_bytes != kMainBytes || m_spare_sz_bytes < kVersionAt + 4) {
      ErrorF(TC_JOB_SETUP, __LINE__, "This BBM only support large page device.");
      return 1;
    }
    if (uint64_t{m_mainarea_sz_bytes} * 4 < n || n < 2) {
      ErrorF(TC_JOB_SETUP, __LINE__, "BBTable format is wrong.");
      return 1;
    }
    for (uint32_t k = 0; k < 16; ++k) {
      // Partition 1 is held against partition 0 too: a negative gap has no blocks.
      mpf::ReadMbbsPartition(*this, *this, k, 1);
      // Partition 0 holds the boot loader the group policy places; without it
      // the later partitions' checks would name an overlap instead.
      if (k == 0 && m_dwPartStart[0] == mpf::kUnused) {
        ErrorF(TC_JOB_SETUP, __LINE__, "ALG_MBBS: Partition 0 is not defined.");
        return 1;
      }
      platform::kernel::DebugPrintf("Partition %d Start 0x%X Length 0x%X Size 0x%X\n", static_cast<int>(k),
                                    m_dwPartStart[k], m_dwPartLength[k], m_dwPartSize[k]);
    }
    m_dwBbsPart = 0;
    m_flashapi_p->SFValueGet("ALG_MBBS: BBS 0 partition", &m_dwBbsPart);
    platform::kernel::DebugPrintf("BBS %d End block 0x%X\n", 0, m_dwBbsPart);
    if (m_dwBbsPart > 15) {
      ErrorF(TC_JOB_SETUP, __LINE__, "ALG_MBBS: BBS partition above 15.");
      return 1;
    }
    m_flashapi_p->SFValueGet("MBBS BCH4: Blocks Group for U-Boot", &m_dwBlocksGroup);
    if (m_dwBlocksGroup == 0) {
      ErrorF(TC_JOB_SETUP, __LINE__, "MBBS BCH4: Blocks Group for U-Boot must not be 0.");
      return 1;
    }
    if (IsPartitionUsed(m_dwBbsPart) && m_dwPartLength[m_dwBbsPart] % m_dwBlocksGroup != 0) {
      ErrorF(TC_JOB_SETUP, __LINE__, "U-Boot Size must be multiple of Blocks Group.");
      return 1;
    }
    platform::kernel::DebugPrintf("MBBS BCH4: Blocks Group for U-Boot %d\n", static_cast<int>(m_dwBlocksGroup));
    if (m_flashapi_p->SFValueGet("MBBS BCH4: BB-Table Init Version", &m_dwBbtInitVersion)) {
      platform::kernel::DebugPrintf("MBBS BCH4: BB-Table Init Version %d\n", static_cast<int>(m_dwBbtInitVersion));
      if (m_dwBbtInitVersion != 0) {
        m_bResetBbtVersion = 1;
        platform::kernel::DebugPrintf("MBBS BCH4: Reset BB-Table Version %d\n", m_bResetBbtVersion);
      }
    }
    for (uint32_t k = 0; k < 16; ++k) {
      m_placement[k] = k <= m_dwBbsPart ? mpf::Placement::kGroups : mpf::Placement::kSkip;
    }
    const mpf::PartitionView v = View();
    mpf::Validate(*this, kMpfPolicy, v);
    mpf::ApplyProgramMap(*this, kMpfPolicy, v, m_dwPartGap);

    m_dwBbtLocation = n - 1;
    m_dwBbtReservedNum = 4;
    if (m_flashapi_p->SFValueGet("BB-Table location", &m_dwBbtLocation)) {
      platform::kernel::DebugPrintf("BB-Table location %d\n", static_cast<int>(m_dwBbtLocation));
    }
    if (m_flashapi_p->SFValueGet("BB-Table reserved block number", &m_dwBbtReservedNum)) {
      platform::kernel::DebugPrintf("BB-Table reserved block number %d\n", static_cast<int>(m_dwBbtReservedNum));
    }
    if (m_dwBbtLocation >= n || m_dwBbtReservedNum < 2 || m_dwBbtReservedNum - 1 > m_dwBbtLocation) {
      ErrorF(TC_JOB_SETUP, __LINE__, "BB-Table location or reserved block number error.");
      return 1;
    }
    for (uint32_t log : {n - 1, n - 2}) {
      if (m_flashapi_p->SectorSelectedGet(SECTOR_MAP_PROG, log)) {
        EventLogF("Warning: BBT reserved block %d may be replaced with BBT information!\n", static_cast<int>(log));
      }
      m_flashapi_p->SectorSelectSet(SECTOR_MAP_PROG, log, 1);
    }
    m_flashapi_p->SectorMapCommit();
    bbmcore::ImageReachCheck(*this, n - 2, n - 1);

    mpf::AllocMaps(*this, v);
    SocketPagesAlloc(m_pLogicPage, m_page_sz_bytes, __LINE__, 0xFF, TC_NO_MEMORY);
    SocketPagesAlloc(m_pPhysPage, m_page_sz_bytes, __LINE__, 0xFF, TC_NO_MEMORY);
    if (m_pbyMustGood == nullptr) {
      m_pbyMustGood = static_cast<uint8_t*>(m_flashapi_p->MemAlloc(n));
      if (m_pbyMustGood == nullptr) {
        ErrorF(TC_NO_MEMORY, __LINE__, "Not enough memory for the must-good blocks");
        return 1;
      }
    }
    std::memset(m_pbyMustGood, 0, n);
    m_flashapi_p->EventLogPost("Good block information start");
    for (uint32_t k = 0; k < n; ++k) {
      char key[40];
      std::snprintf(key, sizeof(key), "Good Block %u number", static_cast<unsigned>(k));
      uint32_t blk = 0;
      if (!m_flashapi_p->SFValueGet(key, &blk)) break;
      if (blk >= n) continue;
      m_pbyMustGood[blk] = 1;
      if (k < 20) EventLogF("%d. block %d must be good", static_cast<int>(k), static_cast<int>(blk));
      if (k == 20) m_flashapi_p->EventLogPost("Only 20 items listed");
    }
    m_flashapi_p->EventLogPost("Good block information end");
    return 0;
  }

  bool BadBlocksReadNotify() override {
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    uint8_t fail = 0;
    for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) {
      for (const BadBlkTable& e : BadList(i)) {
        const uint32_t b = e.bad_blk;
        if (m_pbyMustGood == nullptr || b >= m_dev_blocks || m_pbyMustGood[b] == 0) continue;
        EventLogF("Dut %d found bad block at %d", static_cast<int>(i), static_cast<int>(b));
        fail = static_cast<uint8_t>(fail | 1u << i);
        break;
      }
    }
    if (fail != 0 && FailSockets(AlgorithmTypes::READ, fail, 0, 0xFF) == 0) return true;
    MapBlocks();
    CreateBBT();
    return false;
  }

  void MapBlocks() {
    mpf::MapBlocks(*this, kMpfPolicy, View());
    MapBlocks_BBT();
  }

  void PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t** ptr, ImagePageInfo& ipi) override {
    const uint32_t n = m_dev_blocks;
    MpfScheme::PageDataGet(blk, page, mode, ptr, ipi);
    if (blk + 2 < n || blk >= n) return;
    if (page != 0) {
      // Pages 1 on of the table blocks stay erased.
      mode = DATA_MODE_SHARED;
      for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) ptr[i] = nullptr;
      return;
    }
    mode = DATA_MODE_PER_SOCKET;
    const uint32_t copy = n - 1 - blk;
    for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) {
      if (ptr[i] == nullptr || m_pLogicPage[i] == nullptr || m_pPhysPage[i] == nullptr) continue;
      uint8_t* logic = m_pLogicPage[i];
      std::memcpy(logic + m_mainarea_sz_bytes + kPatternAt, kTableMagic[copy], 4);
      for (uint32_t k = 0; k < m_mainarea_sz_bytes / kChunk; ++k) {
        bchcodes::BCH_4bits_m13(logic + kChunk * k, logic + m_mainarea_sz_bytes + kCodeBytes * k,
                                static_cast<int>(kChunk), static_cast<int>(kCodeBytes));
      }
      ConvertLogicPageToPhysicalPage(m_pPhysPage[i], logic);
      if (m_dev_word_size == 2) BBMgr_SwapEndian(m_pPhysPage[i], m_page_sz_bytes, nullptr, 16);
      ptr[i] = m_pPhysPage[i];
    }
  }

  int BBMDisturbBlankCheck() override { return 1; }
  BBMARK_STYLE_E BB_QueryStyle() override { return BBMARK_TABLE; }
  int BB_InitialHandleBBMark() override {
    m_BBTExist = kExistHigh;
    const uint16_t active = ::ActiveDUTMaskGet();
    for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) {
      if ((active & (1u << i)) == 0) m_BBTExist = static_cast<uint8_t>(m_BBTExist | 1u << i);
      for (uint8_t* page : {m_pLogicPage[i], m_pPhysPage[i]})
        if (page != nullptr) std::memset(page, 0xFF, m_page_sz_bytes);
    }
    return 1;
  }
  int BB_TableQueryPage(int index, int& blk, int& page) override {
    if (index < 0 || static_cast<uint32_t>(index) >= m_dwBbtReservedNum) return 0;
    blk = static_cast<int>(m_dwBbtLocation - static_cast<uint32_t>(index));
    page = 0;
    return 1;
  }
  int BB_TableAnalyzeResult(int index, uint16_t** pages) override {
    platform::kernel::DebugPrintf("BBMgr_MBBS_MPF_BCH4::BB_TableAnalyzeResult pageindex %d\n", index);
    if (index < 0 || static_cast<uint32_t>(index) >= m_dwBbtReservedNum) return 0;
    for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) {
      if ((m_BBTExist & (1u << i)) != 0 || pages[i] == nullptr || m_pPhysPage[i] == nullptr) continue;
      BBTable_Flexmemcpy(m_pPhysPage[i], reinterpret_cast<uint8_t*>(pages[i]), 0, 0);
      if (m_dev_word_size == 2) BBMgr_SwapEndian(m_pPhysPage[i], m_page_sz_bytes, nullptr, 16);
      ConvertPhysicalPageToLogicPage(m_pLogicPage[i], m_pPhysPage[i]);
      const uint8_t* pattern = m_pLogicPage[i] + m_mainarea_sz_bytes + kPatternAt;
      if (std::memcmp(pattern, kTableMagic[0], 4) != 0 && std::memcmp(pattern, kTableMagic[1], 4) != 0) continue;
      m_BBTExist = static_cast<uint8_t>(m_BBTExist | 1u << i);
      platform::kernel::DebugPrintf("BBMgr_MBBS_MPF_BCH4::BB_TableAnalyzeResult dut %d BB-Table found\n",
                                    static_cast<int>(i));
    }
    return (m_BBTExist & 0x0F) != 0x0F ? 1 : 0;
  }
  int BB_TableGetNumPages() override { return static_cast<int>(m_dwBbtReservedNum); }
  // Each socket whose table was read in a set the tables do not serve
  // whole: the blocks its table lists bad, counted as bad without a mark
  // written (1), so the maps pass over them as over the scan's blocks and
  // the engine's check at power-down finds the same list in the tables.
  // When every table was read, BB_GetBadBlockInfo has given them already.
  int GetBlocksToMarkBad(int* count, uint32_t** blocks, uint8_t*, int* pages) override {
    if (pages != nullptr) *pages = 0;
    const uint16_t active = ::ActiveDUTMaskGet();
    const uint8_t read = static_cast<uint8_t>(m_BBTExist & active & 0x0F);
    if ((m_BBTExist & 0x0F) == 0x0F || read == 0 || count == nullptr || blocks == nullptr) return 2;
    const uint32_t n = m_dev_blocks;
    for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) {
      m_dwTableBadCnt[i] = 0;
      if ((read & (1u << i)) == 0 || m_pLogicPage[i] == nullptr) continue;
      if (m_pdwTableBad[i] == nullptr) m_pdwTableBad[i] = static_cast<uint32_t*>(m_flashapi_p->MemAlloc(4 * n));
      if (m_pdwTableBad[i] == nullptr) {
        ErrorF(TC_NO_MEMORY, __LINE__, "Not enough memory for the bad blocks of the tables read");
        return 2;
      }
      for (uint32_t b = 0; b < n; ++b) {
        if (bbmformat::BlockMap2Entry(m_pLogicPage[i], b) == bbmformat::kMap2Bad)
          m_pdwTableBad[i][m_dwTableBadCnt[i]++] = b;
      }
      count[i] = static_cast<int>(m_dwTableBadCnt[i]);
      blocks[i] = m_pdwTableBad[i];
    }
    return 1;
  }
  void CleanUpGetBlocksToMarkBad(int*, uint32_t**) override {
    for (uint32_t& c : m_dwTableBadCnt) c = 0;
  }
  int BB_GetBadBlockInfo(uint8_t* masks) override {
    platform::kernel::DebugPrintf("BBMgr_MBBS_MPF_BCH4::BB_GetBadBlockInfo m_BBTExist 0x%X\n", m_BBTExist);
    const uint16_t active = ::ActiveDUTMaskGet();
    if ((m_BBTExist & 0x0F) != 0x0F || masks == nullptr) {
      // The engine scans the marks instead. A socket whose table was read
      // keeps it (CreateBBT), and GetBlocksToMarkBad has the blocks it lists
      // bad counted as bad on that socket, since most carry no mark.
      return 0;
    }
    for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) {
      if ((active & (1u << i)) == 0 || m_pLogicPage[i] == nullptr) continue;
      for (uint32_t b = 0; b < m_dev_blocks; ++b) {
        if (bbmformat::BlockMap2Entry(m_pLogicPage[i], b) == bbmformat::kMap2Bad) {
          masks[b] = static_cast<uint8_t>(masks[b] | 1u << i);
        }
      }
    }
    return 1;
  }

  ~BBMgr_MBBS_MPF_BCH4() override {
    platform::kernel::DebugPrintf("BBMgr_MBBS_MPF_BCH4: dtor\n");
    mpf::Release16(*this, *this);
    for (uint32_t*& list : m_pdwTableBad) {
      if (list != nullptr) m_flashapi_p->MemFree(list);
      list = nullptr;
    }
    SocketPagesFree(m_pLogicPage);
    SocketPagesFree(m_pPhysPage);
    if (m_pbyMustGood != nullptr) m_flashapi_p->MemFree(m_pbyMustGood);
    m_pbyMustGood = nullptr;
  }

  mpf::PartitionView View() {
    mpf::PartitionView v = Mpf16Members::View();
    v.placement = m_placement;
    v.groupSize = m_dwBlocksGroup;
    return v;
  }

  // The first two good blocks counted down over the table area take logical
  // N-1 (main) and N-2 (mirror); with one, the mirror has no block.
  void MapBlocks_BBT() {
    const uint32_t n = m_dev_blocks;
    for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) {
      uint32_t* map = m_dwBlockMap[i];
      if (map == nullptr) continue;
      uint32_t found[2] = {mpf::kNoBlock, mpf::kNoBlock};
      uint32_t got = 0;
      for (uint32_t k = 0; k < m_dwBbtReservedNum && got < 2; ++k) {
        const uint32_t blk = m_dwBbtLocation - k;
        if (!IsListedBad(i, blk)) found[got++] = blk;
      }
      map[n - 1] = found[0];
      map[n - 2] = found[1];
      if (got == 0) {
        FailSocket(i, 0, "Not enough blocks to store BBTable on SKT %d \n", static_cast<int>(SocketNumChange(i + 1)));
        continue;
      }
      mpf::TableBlocksTaken(*this, View(), i, found, 2);
    }
  }

  // Each socket's logical page: a table read keeps its map, a new one comes
  // from the socket's list; either gets every listed block marked bad (a
  // read table thus also takes what the mark scan of a mixed set found). The
  // version goes up by one (a new table: 0xFF), or is the init version when
  // that is set.
  void CreateBBT() {
    for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) {
      uint8_t* logic = m_pLogicPage[i];
      if (logic == nullptr) continue;
      uint8_t& version = logic[m_mainarea_sz_bytes + kVersionAt];
      version = static_cast<uint8_t>(version + 1);
      platform::kernel::DebugPrintf("BBMgr_MBBS_MPF_BCH4::CreateBB dut %d BB-Table version %d\n", static_cast<int>(i),
                                    version);
      if ((m_BBTExist & (1u << i)) == 0) {
        std::memset(logic, 0xFF, m_page_sz_bytes);
        platform::kernel::DebugPrintf("BBMgr_MBBS_MPF_BCH4::CreateBB dut %d Update BB-Table\n", static_cast<int>(i));
      }
      for (const BadBlkTable& e : BadList(i)) {
        if (e.bad_blk < m_dev_blocks) logic[e.bad_blk / 4] &= kBBMark[e.bad_blk % 4];
      }
      if (m_bResetBbtVersion != 0) logic[m_mainarea_sz_bytes + kVersionAt] = static_cast<uint8_t>(m_dwBbtInitVersion);
    }
  }

  // Physical order: each 512-byte chunk followed by its 8 code bytes, then
  // logical spare bytes 32 .. 63.
  void ConvertLogicPageToPhysicalPage(uint8_t* physical, const uint8_t* logical) {
    if (physical == nullptr || logical == nullptr) {
      ErrorF(TC_JOB_SETUP, __LINE__, "ConvertLogicPageToPhysicalPage() Parameter error");
      return;
    }
    const uint32_t chunks = m_mainarea_sz_bytes / kChunk;
    for (uint32_t k = 0; k < chunks; ++k) {
      std::memcpy(physical + (kChunk + kCodeBytes) * k, logical + kChunk * k, kChunk);
      std::memcpy(physical + (kChunk + kCodeBytes) * k + kChunk, logical + m_mainarea_sz_bytes + kCodeBytes * k,
                  kCodeBytes);
    }
    std::memcpy(physical + (kChunk + kCodeBytes) * chunks, logical + m_mainarea_sz_bytes + kSpareKept,
                m_page_sz_bytes - (kChunk + kCodeBytes) * chunks);
  }
  void ConvertPhysicalPageToLogicPage(uint8_t* logical, const uint8_t* physical) {
    if (physical == nullptr || logical == nullptr) {
      ErrorF(TC_JOB_SETUP, __LINE__, "ConvertPhysicalPageToLogicPage() Parameter error");
      return;
    }
    const uint32_t chunks = m_mainarea_sz_bytes / kChunk;
    for (uint32_t k = 0; k < chunks; ++k) {
      std::memcpy(logical + kChunk * k, physical + (kChunk + kCodeBytes) * k, kChunk);
      std::memcpy(logical + m_mainarea_sz_bytes + kCodeBytes * k, physical + (kChunk + kCodeBytes) * k + kChunk,
                  kCodeBytes);
    }
    std::memcpy(logical + m_mainarea_sz_bytes + kSpareKept, physical + (kChunk + kCodeBytes) * chunks,
                m_page_sz_bytes - (kChunk + kCodeBytes) * chunks);
  }

  uint32_t m_dwBbsPart = 0;
  uint8_t* m_pbyMustGood = nullptr;
  uint32_t m_dwBbtLocation = 0;
  uint32_t m_dwBbtReservedNum = 4;
  uint32_t m_dwBlocksGroup = 3;
  uint32_t m_dwBbtInitVersion = 0;
  uint8_t m_bResetBbtVersion = 0;
  uint8_t* m_pLogicPage[MAX_SOCKET_NUM] = {};
  uint8_t* m_pPhysPage[MAX_SOCKET_NUM] = {};
  uint8_t m_BBTExist = 0;
  uint32_t* m_pdwTableBad[MAX_SOCKET_NUM] = {};  // GetBlocksToMarkBad's lists, ascending
  uint32_t m_dwTableBadCnt[MAX_SOCKET_NUM] = {};

 private:
  mpf::Placement m_placement[16]{};
};

BBM_REGISTER_CLASS(249, "BBMgr_MBBS_MPF_BCH4", BBMgr_MBBS_MPF_BCH4)
