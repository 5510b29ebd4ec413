// Scheme 75 "BBM QORV": sixteen partitions from the "QMP Partition N ..."
// settings, each socket's bad blocks skipped inside each partition, and per
// socket:
// - a bad-block table page (the 2-bit map, "Bbt0" / "1tbB" at spare 8,
//   version 1 at spare 12) in page 0 of its two highest good blocks
//   (logical N-1 main, N-2 mirror), which must lie in the top four blocks;
// - two block heads (WzdBlockHead: the software version, then for
//   "QORV: TotalBlocks" data blocks of partition "QORV:
//   BlockHeadStartPartition" and of the next one their distance from the
//   partition's first block, a crc32word in the last word), each in every
//   page of the first three blocks of its partition;
// - in every generated page's spare, per 512-byte chunk, the ST 3-byte
//   Hamming code, "AFM" and LP16/LP17 (a table page's codes cover its main
//   area with each 32-bit word byte-reversed, as the target computes them).
// Tables are read back from the four top blocks.
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "bbm/codec/Crc.h"
#include "bbm/codec/HammingCodes.h"
#include "bbm/core/ImageReach.h"
#include "bbm/core/TableReadback.h"
#include "bbm/format/BbtDescriptor.h"
#include "bbm/partition/BBMgr_Qualcomm.h"
#include "bbm/partition/KdPartitions.h"
#include "bbm/partition/MpfCore.h"
#include "frame/ByteOrder.h"
#include "frame/LM_Phapi.h"
#include "platform/build.h"
#include "platform/kernel.h"

namespace {

constexpr const char* kFile = BBM_SRC_FILE("BBMgr_BBM_QORV");
constexpr uint32_t BLOCKHEADTOTAL = 3;           // blocks that carry each block head
constexpr uint32_t kHeadWords = 32768;           // WzdBlockHead
constexpr uint32_t kHeadBytes = 4 * kHeadWords;  // 131,072
constexpr uint32_t kMapBytes = 2048;             // the table page's main area
constexpr uint32_t kChunk = 512;
constexpr uint32_t kChunkSpare = 16;
constexpr uint32_t kPatternAt = 8;  // spare byte of the pattern
constexpr uint32_t kVersionAt = 12;
// The table area: the writer keeps both tables in the top four blocks (a
// socket whose two highest good blocks lie lower fails), and the read-back
// looks at exactly these.
inline constexpr mpf::MpfPolicy kQorv = [] {
  mpf::MpfPolicy p = mpf::kGapsSkt;
  p.tableAreaBlocks = 4;
  return p;
}();
constexpr uint32_t kNoPartition = 0xFFFFFFFDu;  // a head Start at or above this selects nothing

// The spare field of a 512-byte chunk: the code of `covered` (the chunk as
// the target's code sees it), "AFM", LP16/LP17, then 0xFF.
void SpareField(const uint8_t* covered, uint8_t* field) {
  std::memset(field, 0xFF, kChunkSpare);
  stm_ecc_gen(covered, field);
  std::memcpy(field + 3, "AFM", 3);
  field[6] = stm_afm_lp1617(field);
}

void ReverseWords(uint8_t* p, uint32_t bytes) {
  for (uint32_t k = 0; k + 4 <= bytes; k += 4) {
    std::swap(p[k], p[k + 3]);
    std::swap(p[k + 1], p[k + 2]);
  }
}

}  // namespace

class BBMgr_BBM_QORV : public mpf::MpfScheme<BBMgr_BBM_QORV, BBMgr_Qualcomm>, public mpf::Mpf16Members {
 public:
  static constexpr const mpf::MpfPolicy& kMpfPolicy = kQorv;

  explicit BBMgr_BBM_QORV(const BB_SCHEME_PARAMS& p) : MpfScheme(p, kFile) {}
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return New<BBMgr_BBM_QORV>(p); }
  ~BBMgr_BBM_QORV() override {
    platform::kernel::DebugPrintf("BBMgr_BBM_QORV: dtor\n");
    SocketPagesFree(m_pOutPage);
    SocketPagesFree(m_pBlockHead0);
    SocketPagesFree(m_pBlockHead1);
    SocketPagesFree(m_pReadPage);
    if (m_readback.badInfo != nullptr) m_flashapi_p->MemFree(m_readback.badInfo);
    m_readback.badInfo = nullptr;
    mpf::Release16(*this, *this);
  }

  int Initialize() override {
    platform::kernel::DebugPrintf("Build ALGO data and time : %s  %s\n", platform::BuildDate(), platform::BuildTime());
    BadBlockMgr::Initialize();
    const uint32_t n = m_dev_blocks;
    if (m_mainarea_sz_bytes != kMapBytes || m_spare_sz_bytes < (kMapBytes / kChunk) * kChunkSpare ||
        n / 4 > kMapBytes || m_pages_per_blk * kMapBytes > kHeadBytes) {
      ErrorF(TC_JOB_SETUP, __LINE__, "The table and block head pages need a 2048-byte main area.");
      return 1;
    }
    mpf::ReadTable16(*this, kMpfPolicy, *this);
    mpf::Prepare16(*this, kMpfPolicy, *this);
    FlashProgAPI* api = m_flashapi_p;
    api->SectorSelectSet(SECTOR_MAP_PROG, n - 1, 1);
    api->SectorSelectSet(SECTOR_MAP_PROG, n - 2, 1);
    if (api->SFValueGet("QORV: SwVersion", &m_dwSwVersion)) {
      platform::kernel::DebugPrintf("QORV: SwVersion = 0x%X\n", m_dwSwVersion);
    }
    if (api->SFValueGet("QORV: TotalBlocks", &m_TotalBlocks)) {
      platform::kernel::DebugPrintf("QORV: TotalBlocks = 0x%X\n", m_TotalBlocks);
    }
    if (api->SFValueGet("QORV: BlockHeadStartPartition", &m_BlockHeadStartPartition)) {
      platform::kernel::DebugPrintf("QORV: BlockHeadStartPartition = 0x%X\n", m_BlockHeadStartPartition);
      platform::kernel::DebugPrintf("m_dwDevicePartitionStartBlock[m_BlockHeadStartPartition] = 0x%X\n",
                                    HeadIndex(0) < 16 ? m_dwPartStart[HeadIndex(0)] : mpf::kUnused);
      platform::kernel::DebugPrintf("BLOCKHEADTOTAL = 0x%X\n", BLOCKHEADTOTAL);
    }
    // Both heads need used partitions, and their entries must stay inside
    // the device's map and the head.
    for (uint32_t h = 0; h < 2; ++h) {
      if (HeadIndex(h) >= 16 || !IsPartitionUsed(HeadIndex(h))) {
        ErrorF(TC_JOB_SETUP, __LINE__, "QORV: BlockHeadStartPartition %u: partition %u is not used.",
               m_BlockHeadStartPartition, HeadIndex(h) + 1);
        return 1;
      }
      if (m_TotalBlocks > kHeadWords - 2 || uint64_t{HeadStart(h)} + BLOCKHEADTOTAL + m_TotalBlocks > n) {
        ErrorF(TC_JOB_SETUP, __LINE__, "QORV: TotalBlocks %u runs past the device or the block head.", m_TotalBlocks);
        return 1;
      }
    }
    for (uint32_t h = 0; h < 2; ++h) {
      if (HeadStart(h) >= kNoPartition) continue;
      for (uint32_t k = 0; k < BLOCKHEADTOTAL; ++k) api->SectorSelectSet(SECTOR_MAP_PROG, HeadStart(h) + k, 1);
    }
    api->SectorMapCommit();
    // The tables are written through the image's pages of N-1 and N-2.
    bbmcore::ImageReachCheck(*this, n - 2, n - 1);
    SocketPagesAlloc(m_pOutPage, m_page_sz_bytes + 100, __LINE__, 0xFF, TC_NO_MEMORY,
                     "No enough memory for m_pOutPage");
    SocketPagesAlloc(m_pBlockHead0, kHeadBytes, __LINE__, 0x00, TC_NO_MEMORY, "No enough memory for m_pBlockHead0");
    SocketPagesAlloc(m_pBlockHead1, kHeadBytes, __LINE__, 0x00, TC_NO_MEMORY, "No enough memory for m_pBlockHead1");
    SocketPagesAlloc(m_pReadPage, m_page_sz_bytes, __LINE__, 0xFF, TC_NO_MEMORY, "No enough memory for m_pReadPage");
    if (m_readback.badInfo == nullptr) m_readback.badInfo = static_cast<uint8_t*>(api->MemAlloc(n));
    if (m_readback.badInfo == nullptr) {
      ErrorF(TC_NO_MEMORY, __LINE__, "No enough memory for m_pbyReadMask");
      return 1;
    }
    m_table = {bbmformat::BbtLayout::kLinear,
               m_mainarea_sz_bytes + kPatternAt,
               {bbmformat::kBbtMain, bbmformat::kBbtMirror},
               m_mainarea_sz_bytes + kVersionAt,
               0x01,
               true,  // "Bbt0" 01
               bbmformat::BbtSeal::kNone};
    m_readback.Reset(*this);
    return 0;
  }

  void NewDevicesNotify() override {
    MpfScheme::NewDevicesNotify();
    for (uint32_t& b : m_dwTableFoundBlock) b = 0;
  }

  // The partition walk, then the table blocks: the two highest good blocks,
  // which must lie in the top four.
  void MapBlocks() {
    mpf::MapBlocks(*this, kMpfPolicy, View());
    mpf::KdTopBlocks(*this, View(), kMpfPolicy);
    const uint32_t n = m_dev_blocks;
    for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) {
      if (m_dwBlockMap[i] == nullptr) continue;
      for (uint32_t k = 0; k < 2; ++k) {
        const uint32_t b = m_dwBlockMap[i][n - 1 - k];
        if (b != mpf::kNoBlock && b + TableArea() >= n) continue;
        EventLogF("Dut %d BB in the BBT area exceed 2, cause BBT to block %d\n", static_cast<int>(i),
                  static_cast<int>(b));
        FailSockets(AlgorithmTypes::PROGRAM, static_cast<uint8_t>(1u << i), n - 1, static_cast<uint16_t>(n - 5));
      }
    }
  }

  bool BadBlocksReadNotify() override {
    const bool stop = MpfScheme::BadBlocksReadNotify();
    GenerateBlockHead();
    return stop;
  }

  void PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t** ptr, ImagePageInfo& ipi) override {
    MpfScheme::PageDataGet(blk, page, mode, ptr, ipi);
    const uint32_t n = m_dev_blocks;
    if (m_pOutPage[0] == nullptr) return;
    if (page == 0 && (blk == n - 1 || blk == n - 2)) {
      const uint16_t active = ::ActiveDUTMaskGet();
      platform::kernel::DebugPrintf("%d ActiveDUTMaskGet = 0x%X\n", static_cast<int>(blk), active);
      mode = DATA_MODE_PER_SOCKET;
      for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) {
        ptr[i] = (active & (1u << i)) != 0 && HasBlock(i, blk) ? TablePage(i, blk == n - 2) : nullptr;
      }
      return;
    }
    for (uint32_t h = 0; h < 2; ++h) {
      const uint32_t s = HeadStart(h);
      if (s >= kNoPartition || blk < s || blk >= s + BLOCKHEADTOTAL) continue;
      mode = DATA_MODE_PER_SOCKET;
      for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) ptr[i] = HasBlock(i, blk) ? HeadPage(i, h, page) : nullptr;
      return;
    }
  }

  int GetNumBlocksPreProg() override { return 2; }
  int GetPreProgBlock(uint32_t index, uint32_t* phys) override {
    if (index > 1) {
      ErrorF(TC_JOB_SETUP, __LINE__, "GetPreProgBlock =>Paremeter Out of range");
      return -1;
    }
    const uint32_t blk = m_dev_blocks - 1 - index;
    BlockNumTranslate(blk, phys);
    EventLogF("BBMgr_BBM_QORV- PreProgram (BB-table) Block # %d ", static_cast<int>(blk));
    return static_cast<int>(blk);
  }

  BBMARK_STYLE_E BB_QueryStyle() override { return BBMARK_TABLE; }
  int BB_InitialHandleBBMark() override {
    m_readback.Reset(*this);
    return 1;
  }
  int BB_TableQueryPage(int index, int& blk, int& page) override {
    return bbmcore::TableReadback::QueryTopPage0(*this, index, TableArea(), blk, page);
  }
  int BB_TableGetNumPages() override { return static_cast<int>(TableArea()); }
  int BB_TableAnalyzeResult(int index, uint16_t** pages) override {
    // The level only chooses lines; it changes no map.
    uint32_t level = 0;
    if (m_flashapi_p->SFValueGet("Debug Messages in Eventlog", &level)) m_debug_level = level;
    if (index < 0 || index >= static_cast<int>(TableArea()) || m_pReadPage[0] == nullptr) return 0;
    const uint32_t n = m_dev_blocks;
    const uint32_t blk = n - 1 - static_cast<uint32_t>(index);
    const uint16_t active = ::ActiveDUTMaskGet();
    bool missing = false;
    for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) {
      if ((active & (1u << i)) == 0 || pages[i] == nullptr) continue;
      uint8_t* raw = m_pReadPage[i];
      BBTable_Flexmemcpy(raw, reinterpret_cast<uint8_t*>(pages[i]), m_page_sz_bytes, m_data_width_bits);
      if (m_dev_word_size == 2) SwapBytePairs(raw, m_page_sz_bytes);
      const bbmformat::BbtReader r(m_table, raw, m_mainarea_sz_bytes, n);
      const int copy = r.Copy();
      if (copy == 0 || (copy == 1 && !m_readback.found[i])) {
        const int socket = static_cast<int>(SocketNumChange(i + 1));
        if (m_debug_level > 1) {
          EventLogF("BB-Signature found in device: %d  block: %d  index: %d", socket, static_cast<int>(blk), index);
        }
        r.ForEachBad([&](uint32_t b) {
          if (b != blk) {
            m_readback.MarkBad(*this, i, b);
          } else if (m_debug_level == 1) {
            EventLogF("BBmark found: s:%d b:%d i:%d, Disabling Erase & Program for BBTABLE block.", socket,
                      static_cast<int>(b), index);
          } else if (m_debug_level >= 2) {
            EventLogF("BBmark found: s:%d b:%d i:%d, Enabling Erase & Program for BBTABLE block.", socket,
                      static_cast<int>(b), index);
          }
        });
        m_dwTableFoundBlock[i] = blk;
        m_readback.Found(i, blk, index);
      }
      missing = missing || !m_readback.found[i];
    }
    return missing ? 1 : 0;
  }
  int BB_GetBadBlockInfo(uint8_t* info) override { return m_readback.Decide(*this, info) ? 1 : 0; }

  uint8_t* m_pOutPage[MAX_SOCKET_NUM] = {};
  uint8_t* m_pBlockHead0[MAX_SOCKET_NUM] = {};  // little-endian words
  uint8_t* m_pBlockHead1[MAX_SOCKET_NUM] = {};
  uint32_t m_dwSwVersion = 0;
  uint32_t m_TotalBlocks = 0;
  uint32_t m_BlockHeadStartPartition = 2;
  uint8_t* m_pReadPage[MAX_SOCKET_NUM] = {};
  bbmcore::TableReadback m_readback;  // m_iTableFoundIndex, m_pbyReadMask
  uint32_t m_dwTableFoundBlock[MAX_SOCKET_NUM] = {};
  uint32_t m_debug_level = 0;  // "Debug Messages in Eventlog", kept while the key is missing

 private:
  uint32_t TableArea() const { return mpf::TableAreaBlocks(*this, kMpfPolicy); }
  bool HasBlock(uint32_t i, uint32_t blk) const {
    return m_dwBlockMap[i] != nullptr && m_dwBlockMap[i][blk] != mpf::kNoBlock;
  }
  uint32_t HeadIndex(uint32_t h) const { return m_BlockHeadStartPartition - 1 + h; }
  uint32_t HeadStart(uint32_t h) const { return m_dwPartStart[HeadIndex(h)]; }

  // Both block heads of every socket: word 0 the version, word 1 + j the
  // distance of the partition's logical block S + 3 + j from its first
  // block, then 0, and the checksum of words 0 .. 32,766 in the last.
  void GenerateBlockHead() {
    platform::kernel::DebugPrintf("m_TotalBlocks = %d\n", static_cast<int>(m_TotalBlocks));
    std::vector<uint32_t> words(kHeadWords - 1);
    for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) {
      const uint32_t* map = m_dwBlockMap[i];
      for (uint32_t h = 0; h < 2; ++h) {
        uint8_t* head = h == 0 ? m_pBlockHead0[i] : m_pBlockHead1[i];
        if (head == nullptr || map == nullptr) continue;
        const uint32_t s = HeadStart(h);
        std::fill(words.begin(), words.end(), 0u);
        words[0] = m_dwSwVersion;
        for (uint32_t j = 0; j < m_TotalBlocks; ++j) words[1 + j] = map[s + BLOCKHEADTOTAL + j] - map[s];
        const uint32_t crc = codec::crc32word(words.data(), words.size());
        platform::kernel::DebugPrintf(h == 0 ? "WZD0 tmp_CRC = 0x%X\n" : "WZD1 tmp_CRC = 0x%X\n", crc);
        for (uint32_t w = 0; w + 1 < kHeadWords; ++w) PutLE32(head + 4 * w, words[w]);
        PutLE32(head + 4 * (kHeadWords - 1), crc);
      }
    }
  }

  // Socket i's table page (main or mirror): the map and the pattern, each
  // chunk's spare field over the main area word-reversed.
  uint8_t* TablePage(uint32_t i, bool mirror) {
    uint8_t* page = m_pOutPage[i];
    bbmformat::BbtWriter w(m_table, page, m_page_sz_bytes, mirror);
    for (const BadBlkTable& e : BadList(i)) w.MarkBad(e.bad_blk, m_dev_blocks);
    uint8_t covered[kChunk];
    for (uint32_t k = 0; k < kMapBytes / kChunk; ++k) {
      std::memcpy(covered, page + k * kChunk, kChunk);
      ReverseWords(covered, kChunk);
      SpareField(covered, page + m_mainarea_sz_bytes + k * kChunkSpare);
    }
    w.Stamp();  // over chunk 0's field
    return page;
  }

  uint8_t* HeadPage(uint32_t i, uint32_t h, uint32_t page) {
    const uint8_t* head = h == 0 ? m_pBlockHead0[i] : m_pBlockHead1[i];
    uint8_t* out = m_pOutPage[i];
    if (head == nullptr || out == nullptr || (page + 1) * kMapBytes > kHeadBytes) return nullptr;
    std::memset(out, 0xFF, m_page_sz_bytes);
    std::memcpy(out, head + page * kMapBytes, kMapBytes);
    for (uint32_t k = 0; k < kMapBytes / kChunk; ++k) SpareField(out + k * kChunk, out + kMapBytes + k * kChunkSpare);
    return out;
  }

  bbmformat::BbtDescriptor m_table{};
};

BBM_REGISTER_CLASS(75, "BBMgr_BBM_QORV", BBMgr_BBM_QORV)
