// Scheme 156 "Mixed style Multiple Partition": up to sixteen "QMP Partition
// N" partitions, each with a style ("... Style", or bits 0-6 of
// "... Attribute", default 1):
//   0  every block on its own number, a bad one left out on its socket
//   1  skipping upward from Start
//   2  bad-block map, skipping downward from End (the data: the last Length
//      blocks)
//   3  bad-block map, every block on its own number
// and a bad-block allowance ("... maxBB", the Attribute's top 16 bits, or by
// the style). Page 0 of every block of a map partition carries the socket's
// two-bit table over 528-byte chunks: per chunk 2,048 blocks in its 512 data
// bytes (00 bad), the Rs10Ecc main code at chunk bytes 518-527; "Bbt0" (the
// device's last block) or "1tbB" at chunk 0's spare 2-5, 0x01 at chunk 1's
// spare 0; the rest of the spare is the image's. A partition whose Attribute
// has bit 7 set keeps only its data in the image ("NO PADDING"). With a map
// partition the engine may read the tables back from it.
#include <cstdio>
#include <cstring>

#include "bbm/BadBlockMgr.h"
#include "bbm/format/BlockMap2.h"
#include "bbm/partition_bbt/Rs10Ecc.h"
#include "frame/LM_Phapi.h"
#include "platform/kernel.h"

namespace {

constexpr uint32_t kParts = 16;
constexpr uint32_t kNone = 0xFFFFFFFFu;
constexpr uint32_t kChunk = 528;
constexpr uint32_t kChunkData = 512;
constexpr uint32_t kChunkBlocks = 2048;
constexpr uint32_t kPatternAt = 514;               // chunk 0, spare 2
constexpr uint32_t kParityAt = 518;                // spare 6
constexpr uint32_t kFlagAt = kChunk + kChunkData;  // chunk 1, spare 0
constexpr uint32_t kMaxStyle = 3;

}  // namespace

class BBMgr_MixedStyleMPF : public BadBlockMgr {
 public:
  explicit BBMgr_MixedStyleMPF(const BB_SCHEME_PARAMS& p) : BadBlockMgr(p, BBM_SRC_FILE("BBMgr_MixedStyleMPF")) {
    for (int& f : m_iTablePagesFound) f = -1;
    platform::kernel::DebugPrintf("BBMgr_MixedStyleMPF: construct\n");
  }
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return New<BBMgr_MixedStyleMPF>(p); }

  int Initialize() override {
    platform::kernel::DebugPrintf("*******StdNand was built at %s*******************\n", "09:09:18");
    BadBlockMgr::Initialize();
    m_dwBbMapBlock = kNone;
    SocketPagesAlloc(m_pTablePage, m_dev_page_sz_bytes, __LINE__, 0xFF, TC_NO_MEMORY);
    if (m_pSwapPage == nullptr) m_pSwapPage = static_cast<uint8_t*>(m_flashapi_p->MemAlloc(m_dev_page_sz_bytes));
    if (m_pSwapPage == nullptr) {
      ErrorF(TC_NO_MEMORY, __LINE__, "Not enough memory for the page buffers");
      return 1;
    }
    ReadPartitions();
    for (uint32_t n = 0; n < kParts; ++n) {
      if (!IsPartitionUsed(n)) continue;
      if (m_dwPartEnd[n] > m_dev_blocks && m_dwPartEnd[n] != kNone) {
        ErrorF(TC_JOB_SETUP, __LINE__, "Partition End Address exceeds device size.");
        return 1;
      }
      // Refused before any block is placed by a style the scheme has not.
      if (m_dwPartStyle[n] > kMaxStyle) {
        ErrorF(TC_JOB_SETUP, __LINE__, "Partition#%d: style 0x%X is not supported.", static_cast<int>(n),
               m_dwPartStyle[n]);
        return 1;
      }
      // The styles' walks need the partition on the device and its data inside it.
      if (m_dwPartEnd[n] >= m_dev_blocks || m_dwPartEnd[n] < m_dwPartStart[n] ||
          m_dwPartLength[n] > m_dwPartEnd[n] - m_dwPartStart[n] + 1) {
        ErrorF(TC_JOB_SETUP, __LINE__, "Partition table not supported: QMP Partition %u does not hold its data.",
               static_cast<unsigned>(n + 1));
        return 1;
      }
      // Two partitions on one block would program it twice.
      for (uint32_t k = 0; k < n; ++k) {
        if (IsPartitionUsed(k) && m_dwPartStart[n] <= m_dwPartEnd[k] && m_dwPartStart[k] <= m_dwPartEnd[n]) {
          ErrorF(TC_JOB_SETUP, __LINE__, "Partition table not supported: QMP Partition %u overlaps QMP Partition %u.",
                 static_cast<unsigned>(n + 1), static_cast<unsigned>(k + 1));
          return 1;
        }
      }
      char line[200];
      int at = std::snprintf(line, sizeof(line), "Partition#%d: ", static_cast<int>(n));
      at += std::snprintf(line + at, sizeof(line) - at,
                          "start = 0x%X, end = 0x%X, length = 0x%X, (datafile start = #%d) ", m_dwPartStart[n],
                          m_dwPartEnd[n], m_dwPartLength[n], static_cast<int>(m_dwPartImageStart[n]));
      if (m_bNoPadding[n]) at += std::snprintf(line + at, sizeof(line) - at, "NO PADDING ");
      std::snprintf(line + at, sizeof(line) - at, "style = 0x%X, maxBB = #%d [IN BLOCK]\n", m_dwPartStyle[n],
                    static_cast<int>(m_dwPartMaxBB[n]));
      m_flashapi_p->EventLogPost(line);
    }
    m_flashapi_p->EventLogPost(
        "style: 0x00, None; 0x01, skip bb; 0x02, BB map skip; 0x03, BB map none; other, not supportted!\n");
    for (uint32_t b = 0; b < NumBlocksProgGet(); ++b) {
      const uint32_t n = FindPartition(b);
      if (n == kParts) {
        m_flashapi_p->SectorSelectSet(SECTOR_MAP_PROG, b, 0);
        m_flashapi_p->SectorMapCommit();
      } else if (IsMapStyle(n)) {
        m_dwBbMapBlock = b;
        platform::kernel::DebugPrintf("Found BBMAP block, setting program flag for block #%d\n", static_cast<int>(b));
        m_flashapi_p->SectorSelectSet(SECTOR_MAP_PROG, b, 1);
        m_flashapi_p->SectorMapCommit();
      }
    }
    if (m_BadBlockInfo_p == nullptr) m_BadBlockInfo_p = static_cast<uint8_t*>(m_flashapi_p->MemAlloc(m_dev_blocks));
    if (m_BadBlockInfo_p == nullptr) {
      ErrorF(TC_ASSERT, __LINE__, "assert failed: m_BadBlockInfo_p");
      return 1;
    }
    m_dwBbMarkLocation = m_dev_page_sz_bytes / kChunk * kChunk - 15;
    m_bbmarkmask = 0xFF00;
    if (m_data_width_bits == 16) {
      m_flashapi_p->EventLogPost(
          "Warning: Mixed style for 16bit device has not been implemented yet. Only support remapping function under "
          "16bit mode.\n");
    }
    const uint32_t perPage = 4 * m_mainarea_sz_bytes;
    m_BBTablepagesPerBlock = perPage == 0 ? 0 : (m_dev_blocks + perPage - 1) / perPage;
    m_BBTablepages = 0;
    const uint32_t first = FirstMapPartition();
    if (first != kParts) m_BBTablepages = m_BBTablepagesPerBlock * m_dwPartLength[first];
    platform::kernel::DebugPrintf("m_BBTablepagesPerBlock = #%d, m_BBTablepages = #%d\n",
                                  static_cast<int>(m_BBTablepagesPerBlock), static_cast<int>(m_BBTablepages));
    EventLogF("BB Mark Location = #%d, m_bbmarkmask = 0x%X\n",
              static_cast<int>((m_dwBbMarkLocation - m_mainarea_sz_words) / m_dev_word_size), m_bbmarkmask);
    return 0;
  }

  void BlockNumTranslate(uint32_t log, uint32_t* phys) override {
    log = Exchanged(log);
    const uint32_t n = FindPartition(log);
    // A block in no partition has no block on any socket.
    for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) phys[i] = kNoBlock;
    if (n != kParts) Place(n, Q(n, log), phys);
  }
  uint32_t NumBlocksProgGet() override { return m_img_blocks < m_dev_blocks ? m_img_blocks : m_dev_blocks; }
  uint32_t NumBlocksReadGet() override { return NumBlocksProgGet(); }

  void PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t** ptr, ImagePageInfo& ipi) override {
    if (m_dwBbMapBlock != kNone && (blk == 0 || blk == m_dwBbMapBlock) && InProgramOrVerify() &&
        m_pSwapPage != nullptr) {
      const uint32_t from = blk == 0 ? m_dwBbMapBlock : 0;
      void* dst = m_pSwapPage;
      const uint64_t offset = (uint64_t{from} * m_pages_per_blk + page) * m_page_sz_bytes;
      if (offset > 0xFFFFFFFFu ||
          m_flashapi_p->ImageBufGet(static_cast<uint32_t>(offset), &dst, m_page_sz_bytes) < m_page_sz_bytes) {
        ErrorF(TC_ADDR_RANGE, __LINE__, nullptr);
        return;
      }
      mode = DATA_MODE_SHARED;
      for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) ptr[i] = m_pSwapPage;
      blk = from;
    } else {
      BadBlockMgr::PageDataGet(blk, page, mode, ptr, ipi);
    }
    const uint32_t n = FindPartition(blk);
    if (n == kParts) return;
    const uint32_t q = Q(n, blk);
    // A socket without a block for it (a bad block of styles 0 and 3, or a
    // walk that left the partition) gets no data.
    uint32_t phys[MAX_SOCKET_NUM];
    Place(n, q, phys);
    for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) {
      if (phys[i] != kNoBlock) continue;
      ptr[i] = nullptr;
      mode = DATA_MODE_PER_SOCKET;
    }
    if (!IsMapStyle(n) || uint64_t{page} * m_mainarea_sz_bytes * 4 > m_dev_blocks) return;
    mode = DATA_MODE_PER_SOCKET;
    for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) {
      if (ptr[i] == nullptr || m_pTablePage[i] == nullptr) continue;
      BuildTablePage(i, page, q, ptr[i]);
      ptr[i] = m_pTablePage[i];
    }
  }
  void PageDataGetRead(uint32_t blk, uint32_t page, uint8_t*& ptr, ImagePageInfo& ipi) override {
    DATA_MODE_E mode = DATA_MODE_SHARED;
    uint8_t* p[MAX_SOCKET_NUM] = {};
    BadBlockMgr::PageDataGet(blk, page, mode, p, ipi);
    ptr = p[0];
  }

  bool BadBlocksReadNotify() override {
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) {
      uint32_t count[kParts] = {};
      for (const BadBlkTable& e : BadList(i)) {
        for (uint32_t n = 0; n < kParts; ++n) {
          if (!IsPartitionUsed(n) || e.bad_blk < m_dwPartStart[n] || e.bad_blk > m_dwPartEnd[n]) continue;
          ++count[n];
          break;
        }
      }
      for (uint32_t n = 0; n < kParts; ++n) {
        if (!IsPartitionUsed(n) || count[n] <= Allowed(n)) continue;
        EventLogF("There are too many bad blocks(%d) in partition#%d on DUT%d, only #%d BB allowed\n",
                  static_cast<int>(count[n]), static_cast<int>(n), static_cast<int>(i), static_cast<int>(Allowed(n)));
        if (FailSockets(AlgorithmTypes::BAD_BLOCK_CHECK, static_cast<uint8_t>(1u << i), 0, 1) == 0) return true;
      }
    }
    return false;
  }

  // Asked per object: a later job's partitions decide its own answer.
  int BBMDisturbBlankCheck() override {
    for (uint32_t n = 0; n < kParts; ++n)
      if (IsPartitionUsed(n) && (m_dwPartStyle[n] == 0 || m_dwPartStyle[n] == 3)) return 1;
    return 0;
  }
  BBMARK_STYLE_E BB_QueryStyle() override { return FirstMapPartition() != kParts ? BBMARK_TABLE : BBMARK_DEFAULT; }
  int BB_InitialHandleBBMark() override {
    for (int& f : m_iTablePagesFound) f = -1;
    if (m_BadBlockInfo_p != nullptr) std::memset(m_BadBlockInfo_p, 0, m_dev_blocks);
    return 1;
  }
  int BB_TableQueryPage(int index, int& blk, int& page) override {
    if (index < 0 || static_cast<uint32_t>(index) >= m_BBTablepages || m_BBTablepagesPerBlock == 0) return 0;
    const uint32_t n = FirstMapPartition();
    if (n == kParts) return 0;
    page = static_cast<int>(static_cast<uint32_t>(index) % m_BBTablepagesPerBlock);
    const uint32_t o = static_cast<uint32_t>(index) / m_BBTablepagesPerBlock;
    blk = static_cast<int>(m_dwPartStyle[n] == 3 ? m_dwPartStart[n] + o
                                                 : m_dwPartEnd[n] - m_BBTablepages / m_BBTablepagesPerBlock + o + 1);
    platform::kernel::DebugPrintf("BBMgr_MixedStyleMPF::BB_TableQueryPage check blk#%d, page#%d(0 based)\n", blk, page);
    return 1;
  }
  int BB_TableAnalyzeResult(int index, uint16_t** pages) override {
    if (index < 0 || static_cast<uint32_t>(index) >= m_BBTablepages || m_BBTablepagesPerBlock == 0) return 0;
    const uint16_t active = ::ActiveDUTMaskGet();
    const uint32_t page = static_cast<uint32_t>(index) % m_BBTablepagesPerBlock;
    for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) {
      uint8_t* buf = m_pTablePage[i];
      if ((active & (1u << i)) == 0 || pages[i] == nullptr || buf == nullptr) continue;
      std::memset(buf, 0xFF, m_dev_page_sz_bytes);
      BBTable_Flexmemcpy(buf, reinterpret_cast<uint8_t*>(pages[i]), 0, 0);
      BBMgr_SwapEndian(buf, 0, nullptr, 0);
      if (std::memcmp(buf + kPatternAt, "Bbt0", 4) != 0 && std::memcmp(buf + kPatternAt, "1tbB", 4) != 0) {
        platform::kernel::DebugPrintf("BBMgr_MixedStyleMPF::BB_TableAnalyzeResult signature check error\n");
        continue;
      }
      bool whole = true;
      for (uint32_t c = 0; c < Chunks(); ++c) {
        const uint64_t first = uint64_t{page} * m_mainarea_sz_bytes * 4 + uint64_t{c} * kChunkBlocks;
        if (first >= m_dev_blocks) break;
        const uint8_t* chunk = buf + kChunk * c;
        if (!Rs10Ecc::Check(chunk, chunk + kParityAt)) {
          platform::kernel::DebugPrintf("BBMgr_MixedStyleMPF::BB_TableAnalyzeResult ECC check error\n");
          whole = false;
          break;
        }
        for (uint32_t j = 0; j < kChunkData; ++j) {
          if (chunk[j] == 0xFF) continue;
          for (uint32_t k = 0; k < 4; ++k) {
            const uint64_t b = first + 4 * j + k;
            if (((chunk[j] >> (2 * k)) & 3u) != 3u && b < m_dev_blocks) {
              m_BadBlockInfo_p[b] = static_cast<uint8_t>(m_BadBlockInfo_p[b] | 1u << i);
            }
          }
        }
      }
      if (whole && m_iTablePagesFound[i] < static_cast<int>(page)) m_iTablePagesFound[i] = static_cast<int>(page);
    }
    return 1;
  }
  int BB_TableGetNumPages() override { return static_cast<int>(m_BBTablepages); }
  int BB_GetBadBlockInfo(uint8_t* out) override {
    if (out == nullptr || m_BadBlockInfo_p == nullptr) return 0;
    const uint16_t active = ::ActiveDUTMaskGet();
    for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) {
      if ((active & (1u << i)) != 0 && m_iTablePagesFound[i] < static_cast<int>(m_BBTablepagesPerBlock) - 1) return 0;
    }
    std::memcpy(out, m_BadBlockInfo_p, m_dev_blocks);
    return 1;
  }

  ~BBMgr_MixedStyleMPF() override {
    platform::kernel::DebugPrintf("BBMgr_MixedStyleMPF: dtor\n");
    SocketPagesFree(m_pTablePage);
    if (m_BadBlockInfo_p != nullptr) m_flashapi_p->MemFree(m_BadBlockInfo_p);
    if (m_pSwapPage != nullptr) m_flashapi_p->MemFree(m_pSwapPage);
    m_BadBlockInfo_p = m_pSwapPage = nullptr;
  }

  // Downward from `end`: per DUT the block with as many good blocks above it
  // (up to end) as q has blocks above it; kNoBlock where that leaves the device.
  virtual void Skip_Rev(uint32_t q, uint32_t* phys, uint32_t end) {
    for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) {
      int64_t c = q;
      int64_t upper = end;
      for (;;) {
        uint32_t count = 0;
        for (const BadBlkTable& e : BadList(i))
          if (int64_t{e.bad_blk} >= c && int64_t{e.bad_blk} <= upper) ++count;
        if (count == 0) break;
        upper = c - 1;
        c -= count;
      }
      phys[i] = c < 0 || c >= int64_t{m_dev_blocks} ? kNoBlock : static_cast<uint32_t>(c);
    }
  }

  // Partition index of image block `log` (kParts: none): its data run, the
  // last Length blocks for style 2, both moved down with the image start.
  uint32_t FindPartition(uint32_t log) const {
    for (uint32_t n = 0; n < kParts; ++n) {
      if (!IsPartitionUsed(n)) continue;
      const uint32_t shift = m_dwPartStart[n] - m_dwPartImageStart[n];
      const uint32_t first =
          m_dwPartStyle[n] == 2 ? m_dwPartEnd[n] - m_dwPartLength[n] + 1 - shift : m_dwPartImageStart[n];
      if (log >= first && log - first < m_dwPartLength[n]) return n;
    }
    return kParts;
  }
  bool IsPartitionUsed(uint32_t n) const {
    return m_dwPartStart[n] != kNone && m_dwPartLength[n] != 0 && m_dwPartLength[n] != kNone;
  }

  uint32_t m_dwPartImageStart[kParts] = {};
  uint32_t m_dwPartStart[kParts] = {};
  uint32_t m_dwPartEnd[kParts] = {};
  uint32_t m_dwPartLength[kParts] = {};
  uint32_t m_dwPartStyle[kParts] = {};
  uint32_t m_dwPartMaxBB[kParts] = {};
  uint8_t* m_pTablePage[MAX_SOCKET_NUM] = {};
  uint32_t m_BBTablepages = 0;
  uint32_t m_BBTablepagesPerBlock = 0;
  int m_iTablePagesFound[MAX_SOCKET_NUM] = {};
  uint8_t* m_BadBlockInfo_p = nullptr;
  uint32_t m_dwBbMarkLocation = 0;
  uint16_t m_bbmarkmask = 0;
  uint32_t m_dwBbMapBlock = kNone;
  uint8_t* m_pSwapPage = nullptr;

 private:
  // The six optional keys of each partition and the padding rule.
  void ReadPartitions() {
    for (uint32_t n = 0; n < kParts; ++n) {
      const auto get = [&](const char* field, uint32_t* v) {
        char key[48];
        std::snprintf(key, sizeof(key), "QMP Partition %u %s", static_cast<unsigned>(n + 1), field);
        return m_flashapi_p->SFValueGet(key, v);
      };
      m_dwPartStart[n] = m_dwPartEnd[n] = kNone;
      m_dwPartLength[n] = 0;
      get("Start", &m_dwPartStart[n]);
      m_dwPartImageStart[n] = m_dwPartStart[n];
      get("End", &m_dwPartEnd[n]);
      get("Length", &m_dwPartLength[n]);
      uint32_t style = kNone, attribute = kNone, maxBB = kNone;
      const bool hasAttribute = get("Attribute", &attribute);
      m_bNoPadding[n] = false;
      if (get("Style", &style) && style != kNone) {
        m_dwPartStyle[n] = style;
      } else if (hasAttribute && (attribute & 0xFFu) != 0xFFu) {
        m_dwPartStyle[n] = attribute & 0x7Fu;
        m_bNoPadding[n] = (attribute & 0x80u) != 0;
      } else {
        m_dwPartStyle[n] = 1;
      }
      const uint32_t start = m_dwPartStart[n], end = m_dwPartEnd[n], length = m_dwPartLength[n];
      if (get("maxBB", &maxBB) && maxBB != kNone) {
        m_dwPartMaxBB[n] = maxBB;
      } else if (hasAttribute && (attribute >> 16) != 0xFFFFu) {
        m_dwPartMaxBB[n] = attribute >> 16;
      } else if (m_dwPartStyle[n] == 0) {
        m_dwPartMaxBB[n] = end - start;
      } else if (m_dwPartStyle[n] == 3) {
        m_dwPartMaxBB[n] = end == start ? 0 : end - start - 1;
      } else {
        m_dwPartMaxBB[n] = end - start - length + 1;
      }
    }
    for (uint32_t j = 0; j < kParts; ++j) {
      if (!IsPartitionUsed(j) || !m_bNoPadding[j]) continue;
      const uint32_t spare = m_dwPartEnd[j] - m_dwPartStart[j] - m_dwPartLength[j] + 1;
      for (uint32_t k = 0; k < kParts; ++k)
        if (IsPartitionUsed(k) && m_dwPartStart[k] > m_dwPartStart[j]) m_dwPartImageStart[k] -= spare;
    }
  }

  bool IsMapStyle(uint32_t n) const { return m_dwPartStyle[n] == 2 || m_dwPartStyle[n] == 3; }
  uint32_t FirstMapPartition() const {
    for (uint32_t n = 0; n < kParts; ++n)
      if (IsPartitionUsed(n) && IsMapStyle(n)) return n;
    return kParts;
  }
  uint32_t Chunks() const { return m_dev_page_sz_bytes / kChunk; }

  // Bad blocks a socket may have in partition n: its allowance, and for the
  // skipping styles never more than the partition's room.
  uint32_t Allowed(uint32_t n) const {
    if (m_dwPartStyle[n] != 1 && m_dwPartStyle[n] != 2) return m_dwPartMaxBB[n];
    const uint32_t room = m_dwPartEnd[n] - m_dwPartStart[n] + 1 - m_dwPartLength[n];
    return room < m_dwPartMaxBB[n] ? room : m_dwPartMaxBB[n];
  }

  bool InProgramOrVerify() const {
    const JOB_INFO* job = m_flashapi_p->JobInfoGet();
    return job != nullptr && (job->host_op == HOST_OP_PROGRAM || job->host_op == HOST_OP_VERIFY);
  }
  // Block 0 and the last map block exchange places in Program and Verify, so
  // the map block is programmed first.
  uint32_t Exchanged(uint32_t log) const {
    if (m_dwBbMapBlock == kNone || !InProgramOrVerify()) return log;
    if (log == 0) return m_dwBbMapBlock;
    if (log == m_dwBbMapBlock) return 0;
    return log;
  }

  uint32_t Q(uint32_t n, uint32_t log) const { return log - m_dwPartImageStart[n] + m_dwPartStart[n]; }

  // Every socket's block for block q of partition n by its style.
  void Place(uint32_t n, uint32_t q, uint32_t* phys) {
    switch (m_dwPartStyle[n]) {
      case 0:
      case 3:
        for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) phys[i] = IsListedBad(i, q) ? kNoBlock : q;
        return;
      case 1:
        for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) phys[i] = SkipUp(i, q, n);
        return;
      case 2:
        Skip_Rev(q, phys, m_dwPartEnd[n]);
        for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i)
          if (phys[i] < m_dwPartStart[n]) phys[i] = kNoBlock;
        return;
      default:
        for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) phys[i] = kNoBlock;
        ErrorF(TC_ADDR_RANGE, __LINE__, nullptr);
        return;
    }
  }

  // Upward from the partition's Start, never past its End.
  uint32_t SkipUp(uint32_t dut, uint32_t q, uint32_t n) const {
    uint64_t c = q;
    uint64_t lower = m_dwPartStart[n];
    for (;;) {
      uint32_t count = 0;
      for (const BadBlkTable& e : BadList(dut))
        if (e.bad_blk >= lower && e.bad_blk <= c) ++count;
      if (count == 0) break;
      lower = c + 1;
      c += count;
    }
    return c > m_dwPartEnd[n] ? kNoBlock : static_cast<uint32_t>(c);
  }

  // The socket's table over page `page` of block q, on the image page `image`.
  void BuildTablePage(uint32_t dut, uint32_t page, uint32_t q, const uint8_t* image) {
    uint8_t* buf = m_pTablePage[dut];
    std::memcpy(buf, image, m_dev_page_sz_bytes);
    BBMgr_SwapEndian(buf, 0, nullptr, 0);
    if (Chunks() > 0) std::memcpy(buf + kPatternAt, q == m_dev_blocks - 1 ? "Bbt0" : "1tbB", 4);
    for (uint32_t c = 0; c < Chunks(); ++c) {
      uint8_t* chunk = buf + kChunk * c;
      std::memset(chunk, 0xFF, kChunkData);
      if (c == 1) buf[kFlagAt] = 0x01;
      const uint64_t first = uint64_t{page} * m_mainarea_sz_bytes * 4 + uint64_t{c} * kChunkBlocks;
      if (first <= m_dev_blocks) {
        for (const BadBlkTable& e : BadList(dut)) {
          if (e.bad_blk < first || e.bad_blk >= first + kChunkBlocks) continue;
          uint32_t byte = 0;
          uint8_t mask = 0;
          bbmformat::ParseBlockNum(static_cast<uint32_t>(e.bad_blk - first), byte, mask);
          chunk[byte] &= mask;
        }
      }
      Rs10Ecc::Encode(chunk, chunk + kParityAt);
    }
    BBMgr_SwapEndian(buf, 0, nullptr, 0);
  }

  bool m_bNoPadding[kParts] = {};
};

BBM_REGISTER_CLASS(156, "BBMgr_MixedStyleMPF", BBMgr_MixedStyleMPF)
