// Shape of the KD partition schemes that keep a headered bad-block table
// (bbm/format/HeaderedBbt.h) in each socket's two highest good blocks. A
// class's KdBbtPolicy says how: every table page stored raw with the BCH-18
// code over each 1,024-byte half (StBch18Ecc) and read back in the engine's
// BBMARK_TABLE scan, or (the oldest scheme) the 2-byte code per 256 bytes in
// spare bytes 0-15 when "Hardware ECC" is 0 and no read-back.
//
// The KD partition model (bbm/partition/KdPartitions.h) places the image;
// logical N-1 and N-2 go to the two highest good blocks and always stay
// selected. Per socket d the host's work space holds four pages from
// d x 4 x page bytes: header copy 0, bitmap copy 0, header copy 1, bitmap
// copy 1. Copy 0 goes to logical N-1, copy 1 to N-2, as pages 0-1 and, where
// the class repeats them, again as pages 2-3.
//
// Read-back: the header and bitmap pages of the ten highest blocks, from
// N-1 down; each socket takes the first table from the top (a header with
// "BBT", then its bitmap). Every 00 entry of the bitmap is a listed bad
// block, the table blocks' own included, so a factory-bad top block stays
// bad on reprogramming.
//
// A class supplies kPolicy (a KdBbtPolicy).
#pragma once
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "bbm/BBMgr_Skip.h"
#include "bbm/core/ImageReach.h"
#include "bbm/core/TableReadback.h"
#include "bbm/format/BlockMap2.h"
#include "bbm/format/HeaderedBbt.h"
#include "bbm/partition/KdPartitions.h"
#include "frame/LM_Phapi.h"
#include "platform/kernel.h"

namespace kdbbt {

constexpr uint32_t kMarkOffset = 48;
constexpr uint32_t kWorkSpace = 0x8400;  // 4 sockets x 4 pages x 2,112 bytes
constexpr uint32_t kSearchBlocks = 10;   // blocks from the top the read-back looks at

enum class Seal : uint8_t {
  kRawStBch18,  // the page in the raw layout: each 1,024-byte half followed by its BCH-18 code
  kSpareCodes,  // the 2-byte code of each 256 main bytes in spare bytes 0-15 ("Hardware ECC" 0)
};

struct KdBbtPolicy {
  const char* unitFile;
  const char* dtorLine;
  const mpf::MpfPolicy* mpfPolicy;  // the KD model's program map
  bool repeatPages;                 // the table again in pages 2-3
  bool readBack;                    // BBMARK_TABLE read-back
  uint32_t headerZero;              // header bytes 0 .. headerZero - 1 are 0x00 (then 0xFF)
  bool fixedSize;                   // size word 0x200 instead of the map's N / 4 bytes
  Seal seal;
};

// The page in the raw layout: its first 1,024 bytes, their code, its second
// 1,024 bytes, their code.
void RawLayout(uint8_t* page, uint32_t pageBytes);
// The 2-byte code of each 256 main bytes, low byte first, in spare bytes 0-15.
void SpareCodes(uint8_t* page, uint32_t mainBytes);
// Byte j of the map out of a raw bitmap page.
inline uint32_t RawMapOffset(uint32_t j) { return j < 1024 ? j : j + 32; }

}  // namespace kdbbt

template <class Derived>
class KdHeaderedBbt : public mpf::MpfScheme<Derived, BBMgr_Skip>, public mpf::KdMembers {
  using Base = mpf::MpfScheme<Derived, BBMgr_Skip>;

 public:
  static constexpr const kdbbt::KdBbtPolicy& kPolicy = Derived::kPolicy;
  static constexpr const mpf::MpfPolicy& kMpfPolicy = *kPolicy.mpfPolicy;
  using BadBlockMgr = ::BadBlockMgr;

  explicit KdHeaderedBbt(const BadBlockMgr::BB_SCHEME_PARAMS& p) : Base(p, kPolicy.unitFile) {
    if (this->m_page_size != 2048) this->ErrorF(TC_JOB_SETUP, __LINE__, "Not supported NAND GEOMETRY ");
    this->m_bb_mark_offset = kdbbt::kMarkOffset;
  }
  ~KdHeaderedBbt() override {
    platform::kernel::DebugPrintf("%s", kPolicy.dtorLine);
    if (m_readback.badInfo != nullptr) this->m_flashapi_p->MemFree(m_readback.badInfo);
    m_readback.badInfo = nullptr;
    mpf::Release(*this, m_dwBlockMap, m_pSpecialBBmark);
  }

  int Initialize() override {
    char eccLine[40] = "";
    if (kPolicy.seal == kdbbt::Seal::kSpareCodes) {
      m_hw_ecc = 0;
      this->SFValueGetPrivate("Hardware ECC", &m_hw_ecc, __LINE__, kPolicy.unitFile);
      std::snprintf(eccLine, sizeof eccLine, "ECC config for BBT %d \n", static_cast<int>(m_hw_ecc));
      this->m_flashapi_p->EventLogPost(eccLine);
    }
    mpf::SetUpKd(*this, *this, kMpfPolicy);
    const uint32_t n = this->m_dev_blocks;
    if (m_readback.badInfo == nullptr) {
      m_readback.badInfo = static_cast<uint8_t*>(this->m_flashapi_p->MemAlloc(n));
      if (m_readback.badInfo == nullptr) {
        this->ErrorF(TC_NO_MEMORY, __LINE__, "No enough memory for m_pBbtBadInfo");
        return 1;
      }
    }
    // The tables are written through the image's pages of N-1 and N-2.
    bbmcore::ImageReachCheck(*this, n - 2, n - 1);
    // The table positions are programmed whatever the partitions leave out.
    this->m_flashapi_p->SectorSelectSet(SECTOR_MAP_PROG, n - 1, 1);
    this->m_flashapi_p->SectorSelectSet(SECTOR_MAP_PROG, n - 2, 1);
    this->m_flashapi_p->SectorMapCommit();
    void* work = nullptr;
    if (this->m_flashapi_p->WorkBufGet(&work) < kdbbt::kWorkSpace || work == nullptr) {
      this->ErrorF(TC_NO_MEMORY, __LINE__, "%sWork Space not large enough, check Database !!!", eccLine);
      return 1;
    }
    m_work_p = static_cast<uint8_t*>(work);
    m_readback.Reset(*this);
    return 0;
  }

  void MapBlocks() {
    mpf::MapBlocks(*this, kMpfPolicy, View());
    mpf::KdTopBlocks(*this, *this);
  }

  void NewDevicesNotify() override {
    Base::NewDevicesNotify();
    m_readback.Reset(*this);
    if (m_work_p == nullptr) return;
    for (uint32_t d = 0; d < BadBlockMgr::MAX_SOCKET_NUM; ++d) {
      for (uint32_t copy = 0; copy < 2; ++copy) {
        std::memset(TablePage(d, copy, 0), 0xFF, this->m_page_sz_bytes);
        std::memset(TablePage(d, copy, 0), 0x00, kPolicy.headerZero);
        std::memset(TablePage(d, copy, 1), 0xFF, this->m_page_sz_bytes);
      }
    }
  }

  bool BadBlocksReadNotify() override {
    if (Base::BadBlocksReadNotify()) return true;
    if (m_work_p == nullptr) return false;
    const uint32_t n = this->m_dev_blocks;
    const uint32_t mapBytes = bbmformat::BlockMap2Bytes(n);
    for (uint32_t d = 0; d < BadBlockMgr::MAX_SOCKET_NUM; ++d) {
      const typename BadBlockMgr::BadListView list = this->BadList(d);
      for (uint32_t copy = 0; copy < 2; ++copy) {
        uint8_t* header = TablePage(d, copy, 0);
        uint8_t* bitmap = TablePage(d, copy, 1);
        bbmformat::HeaderedBbtHeader(header, this->m_page_sz_bytes, copy,
                                     kPolicy.fixedSize ? bbmformat::kHeaderedBbtSize : mapBytes, list.size(),
                                     kPolicy.headerZero);
        std::memset(bitmap, 0xFF, this->m_page_sz_bytes);
        for (const auto& e : list) bbmformat::BlockMap2Mark(bitmap, n, e.bad_blk);
        for (uint8_t* page : {header, bitmap}) {
          if (kPolicy.seal == kdbbt::Seal::kRawStBch18) {
            kdbbt::RawLayout(page, this->m_page_sz_bytes);
          } else if (m_hw_ecc == 0) {
            kdbbt::SpareCodes(page, this->m_mainarea_sz_bytes);
          }
        }
      }
    }
    return false;
  }

  void PageDataGet(uint32_t blk, uint32_t page, BadBlockMgr::DATA_MODE_E& mode, uint8_t** ptr,
                   ImagePageInfo& ipi) override {
    const uint32_t n = this->m_dev_blocks;
    const uint32_t pages = kPolicy.repeatPages ? 4 : 2;
    if (m_work_p == nullptr || blk + 2 < n || blk >= n || page >= pages) {
      Base::PageDataGet(blk, page, mode, ptr, ipi);
      return;
    }
    mode = BadBlockMgr::DATA_MODE_PER_SOCKET;
    const uint32_t copy = blk == n - 1 ? 0 : 1;
    for (uint32_t d = 0; d < BadBlockMgr::MAX_SOCKET_NUM; ++d) ptr[d] = TablePage(d, copy, page % 2);
  }

  BadBlockMgr::BBMARK_STYLE_E BB_QueryStyle() override {
    return kPolicy.readBack ? BadBlockMgr::BBMARK_TABLE : BadBlockMgr::BBMARK_DEFAULT;
  }
  int BB_InitialHandleBBMark() override {
    m_readback.Reset(*this);
    for (bool& h : m_header) h = false;
    return 1;
  }
  int BB_TableGetNumPages() override { return static_cast<int>(2 * SearchBlocks()); }
  int BB_TableQueryPage(int index, int& blk, int& page) override {
    if (index < 0 || static_cast<uint32_t>(index) >= 2 * SearchBlocks()) return 0;
    blk = static_cast<int>(this->m_dev_blocks - 1 - static_cast<uint32_t>(index) / 2);
    page = index % 2;
    return 1;
  }
  int BB_TableAnalyzeResult(int index, uint16_t** pages) override {
    if (index < 0 || static_cast<uint32_t>(index) >= 2 * SearchBlocks() || m_work_p == nullptr) return 0;
    const uint32_t n = this->m_dev_blocks;
    const uint32_t blk = n - 1 - static_cast<uint32_t>(index) / 2;
    const uint16_t active = ::ActiveDUTMaskGet();
    bool visited = false;
    for (uint32_t i = 0; i < BadBlockMgr::MAX_SOCKET_NUM; ++i) {
      if ((active & (1u << i)) == 0 || m_readback.found[i] || pages[i] == nullptr) continue;
      visited = true;
      // The read-back goes through the socket's own scratch: its first work page.
      uint8_t* raw = TablePage(i, 0, 0);
      this->BBTable_Flexmemcpy(raw, reinterpret_cast<uint8_t*>(pages[i]), this->m_page_sz_bytes, 8);
      if (index % 2 == 0) {
        m_header[i] = std::memcmp(raw, "BBT", 4) == 0;
        continue;
      }
      if (!m_header[i]) continue;
      for (uint32_t j = 0; j < this->m_mainarea_sz_bytes && 4 * j < n; ++j) {
        const uint8_t v = raw[kdbbt::RawMapOffset(j)];
        if (v == 0xFF) continue;
        for (uint32_t k = 0; k < 4; ++k)
          if (((v >> (2 * k)) & 3u) == 0) m_readback.MarkBad(*this, i, 4 * j + k);
      }
      m_readback.Found(i, blk, index);
    }
    return visited ? 1 : 0;
  }
  int BB_GetBadBlockInfo(uint8_t* info) override { return m_readback.Decide(*this, info) ? 1 : 0; }

  uint8_t* m_work_p = nullptr;
  uint32_t m_hw_ecc = 0;  // "Hardware ECC" (spare-code classes)
  bbmcore::TableReadback m_readback;
  bool m_header[BadBlockMgr::MAX_SOCKET_NUM] = {};

 private:
  uint32_t SearchBlocks() const {
    return this->m_dev_blocks < kdbbt::kSearchBlocks ? this->m_dev_blocks : kdbbt::kSearchBlocks;
  }
  uint8_t* TablePage(uint32_t d, uint32_t copy, uint32_t which) const {
    return m_work_p + (4 * d + 2 * copy + which) * this->m_page_sz_bytes;
  }
};
