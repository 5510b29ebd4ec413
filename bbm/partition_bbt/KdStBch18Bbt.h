// Shape of the KD partition schemes that keep a headered bad-block table
// (bbm/format/HeaderedBbt.h) in each socket's two highest good blocks, every
// table page stored raw with the BCH-18 code over each 1,024-byte half
// (StBch18Ecc), and read it back in the engine's BBMARK_TABLE scan.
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
// A class supplies: kUnitFile, kDtorLine, kRepeatPages (pages 2-3 again).
#pragma once
#include <cstdint>
#include <cstring>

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
constexpr uint32_t kHeaderZero = 64;     // header bytes 0-63 0x00, the rest 0xFF
constexpr uint32_t kSearchBlocks = 10;   // blocks from the top the read-back looks at

// The page in the raw layout: its first 1,024 bytes, their code, its second
// 1,024 bytes, their code.
void RawLayout(uint8_t* page, uint32_t pageBytes);
// Byte j of the map out of a raw bitmap page.
inline uint32_t RawMapOffset(uint32_t j) { return j < 1024 ? j : j + 32; }

}  // namespace kdbbt

template <class Derived>
class KdStBch18Bbt : public mpf::MpfScheme<Derived, BBMgr_Skip>, public mpf::KdMembers {
  using Base = mpf::MpfScheme<Derived, BBMgr_Skip>;

 public:
  static constexpr const mpf::MpfSpec& kSpec = mpf::kKdSpec;
  using BadBlockMgr = ::BadBlockMgr;

  explicit KdStBch18Bbt(const BadBlockMgr::BB_SCHEME_PARAMS& p) : Base(p, Derived::kUnitFile) {
    if (this->m_page_size != 2048) this->ErrorF(TC_JOB_SETUP, __LINE__, "Not supported NAND GEOMETRY ");
    this->m_bb_mark_offset = kdbbt::kMarkOffset;
  }
  ~KdStBch18Bbt() override {
    platform::kernel::DebugPrintf("%s", Derived::kDtorLine);
    if (m_readback.badInfo != nullptr) this->m_flashapi_p->MemFree(m_readback.badInfo);
    m_readback.badInfo = nullptr;
    mpf::Release(*this, m_dwBlockMap, m_pSpecialBBmark);
  }

  int Initialize() override {
    mpf::SetUpKd(*this, *this);
    const uint32_t n = this->m_dev_blocks;
    if (m_readback.badInfo == nullptr) {
      m_readback.badInfo = static_cast<uint8_t*>(this->m_flashapi_p->MemAlloc(n));
      if (m_readback.badInfo == nullptr) {
        this->ErrorF(TC_NO_MEMORY, __LINE__, "No enough memory for m_pBbtBadInfo");
        return 1;
      }
    }
    // The tables are written through the image's pages of N-1 and N-2.
    const uint32_t image = bbmcore::HostImageBlocks(*this);
    if (image != 0 && image < n) {
      this->ErrorF(TC_JOB_SETUP, __LINE__, "The image must reach blocks %u and %u, which hold the bad block tables.",
                   n - 2, n - 1);
      return 1;
    }
    // The table positions are programmed whatever the partitions leave out.
    this->m_flashapi_p->SectorSelectSet(SECTOR_MAP_PROG, n - 1, 1);
    this->m_flashapi_p->SectorSelectSet(SECTOR_MAP_PROG, n - 2, 1);
    this->m_flashapi_p->SectorMapCommit();
    void* work = nullptr;
    if (this->m_flashapi_p->WorkBufGet(&work) < kdbbt::kWorkSpace || work == nullptr) {
      this->ErrorF(TC_NO_MEMORY, __LINE__, "Work Space not large enough, check Database !!!");
      return 1;
    }
    m_work_p = static_cast<uint8_t*>(work);
    m_readback.Reset(*this);
    return 0;
  }

  void MapBlocks() {
    mpf::MapBlocks(*this, kSpec, View());
    mpf::KdTopBlocks(*this, *this);
  }

  void NewDevicesNotify() override {
    Base::NewDevicesNotify();
    m_readback.Reset(*this);
    if (m_work_p == nullptr) return;
    for (uint32_t d = 0; d < BadBlockMgr::MAX_SOCKET_NUM; ++d) {
      for (uint32_t copy = 0; copy < 2; ++copy) {
        std::memset(TablePage(d, copy, 0), 0xFF, this->m_page_sz_bytes);
        std::memset(TablePage(d, copy, 0), 0x00, kdbbt::kHeaderZero);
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
        bbmformat::HeaderedBbtHeader(header, this->m_page_sz_bytes, copy, n / 4, list.size(), kdbbt::kHeaderZero);
        std::memset(bitmap, 0xFF, this->m_page_sz_bytes);
        for (const auto& e : list) bbmformat::BlockMap2Mark(bitmap, n, e.bad_blk);
        (void)mapBytes;
        kdbbt::RawLayout(header, this->m_page_sz_bytes);
        kdbbt::RawLayout(bitmap, this->m_page_sz_bytes);
      }
    }
    return false;
  }

  void PageDataGet(uint32_t blk, uint32_t page, BadBlockMgr::DATA_MODE_E& mode, uint8_t** ptr,
                   ImagePageInfo& ipi) override {
    const uint32_t n = this->m_dev_blocks;
    const uint32_t pages = Derived::kRepeatPages ? 4 : 2;
    if (m_work_p == nullptr || blk + 2 < n || blk >= n || page >= pages) {
      Base::PageDataGet(blk, page, mode, ptr, ipi);
      return;
    }
    mode = BadBlockMgr::DATA_MODE_PER_SOCKET;
    const uint32_t copy = blk == n - 1 ? 0 : 1;
    for (uint32_t d = 0; d < BadBlockMgr::MAX_SOCKET_NUM; ++d) ptr[d] = TablePage(d, copy, page % 2);
  }

  BadBlockMgr::BBMARK_STYLE_E BB_QueryStyle() override { return BadBlockMgr::BBMARK_TABLE; }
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
