// Shape of the KD partition schemes that keep a bad-block table in each
// socket's two highest good blocks (logical N-1: the main copy, N-2: the
// mirror). A class's KdBbtPolicy says which table and how it is sealed:
//
//   kHeadered  pages 0-1 of a table block: a headered table
//              (bbm/format/HeaderedBbt.h), header then 2-bit map, and, where
//              the class repeats them, again as pages 2-3; every page raw
//              with the BCH-18 code over each 1,024-byte half (StBch18Ecc),
//              or (the oldest scheme) the 2-byte code per 256 bytes in spare
//              bytes 0-15 when "Hardware ECC" is 0
//   kStInfo    page 0 the 2-bit map, the block's last page an ST information
//              page (bbm/format/StBbtInfoPage.h, "Bbt0" / "1tbB" and the
//              policy's recipe), both raw with BCH-18; the pages between are
//              erased or the image's
//
// The KD partition model (bbm/partition/KdPartitions.h) places the image;
// the table positions always stay selected. Per socket d the host's work
// space holds four pages from d x 4 x page bytes: header (information page)
// copy 0, map copy 0, header copy 1, map copy 1; an erased page follows the
// sixteen.
//
// Read-back (the table map of bbm/format/BbtDescriptor.h): the header or
// information page and then the map page of each block from N-1 down, as
// deep as the writer can have put a table (the table area of the class's
// MpfPolicy: mpf::TableAreaBlocks); each
// socket takes the first table from the top. Every 00
// entry of the map is a listed bad block, the table blocks' own included,
// so a factory-bad top block stays bad on reprogramming.
//
// A class supplies kPolicy (a KdBbtPolicy) and its partition count.
#pragma once
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "bbm/BBMgr_Skip.h"
#include "bbm/core/ImageReach.h"
#include "bbm/core/TableReadback.h"
#include "bbm/format/BbtDescriptor.h"
#include "bbm/format/BlockMap2.h"
#include "bbm/format/HeaderedBbt.h"
#include "bbm/format/StBbtInfoPage.h"
#include "bbm/partition/KdPartitions.h"
#include "frame/LM_Phapi.h"
#include "platform/kernel.h"

namespace kdbbt {

// Host errors the shape raises name this file with its own lines.
inline constexpr const char* kFile = BBM_SRC_FILE("KdTableBbt");

constexpr uint32_t kMarkOffset = 48;
constexpr uint32_t kWorkSpace = 0x8400;   // 4 sockets x 4 pages x 2,112 bytes
constexpr uint32_t kRawPageBytes = 2112;  // two 1,024-byte halves, each with its 32-byte code

enum class Seal : uint8_t {
  kRawStBch18,  // the page in the raw layout: each 1,024-byte half followed by its BCH-18 code
  kSpareCodes,  // the 2-byte code of each 256 main bytes in spare bytes 0-15 ("Hardware ECC" 0)
};

enum class Kind : uint8_t {
  kHeadered,  // header page 0, map page 1
  kStInfo,    // map page 0, information page in the block's last page
};

// A class assigns its fields by name in a constexpr lambda from KdBbtPolicy{}.
struct KdBbtPolicy {
  const char* unitFile = nullptr;
  const char* dtorLine = nullptr;
  // The KD model's program map, and the table area the tables are written
  // in and read back from (tableAreaBlocks, tableAreaMaxBad).
  const mpf::MpfPolicy* mpfPolicy = &mpf::kKdPolicy;
  bool repeatPages = false;  // kHeadered: the table again in pages 2-3
  bool readBack = false;     // BBMARK_TABLE read-back
  uint32_t headerZero = 0;   // kHeadered: header bytes 0 .. headerZero - 1 are 0x00 (then 0xFF)
  bool fixedSize = false;    // kHeadered: size word 0x200 instead of the map's N / 4 bytes
  Seal seal = Seal::kRawStBch18;
  Kind kind = Kind::kHeadered;
  const bbmformat::StBbtInfoRecipe* info = nullptr;  // kStInfo
  bool geometryCheck = true;                         // 2,048-word main areas only, factory marks at spare byte 48
  uint32_t workSpace = kWorkSpace;
  bool erasedBetween = false;  // kStInfo: the pages between map and information page all 0xFF
};

// The page in the raw layout: its first 1,024 bytes, their code, its second
// 1,024 bytes, their code.
void RawLayout(uint8_t* page, uint32_t pageBytes);
// The 2-byte code of each 256 main bytes, low byte first, in spare bytes 0-15.
void SpareCodes(uint8_t* page, uint32_t mainBytes);

// The map page of the raw-sealed tables, and of the spare-coded one.
extern const bbmformat::BbtDescriptor kRawMap;
extern const bbmformat::BbtDescriptor kPlainMap;

}  // namespace kdbbt

template <class Derived, uint32_t P = 16>
class KdTableBbt : public mpf::MpfScheme<Derived, BBMgr_Skip>, public mpf::KdArrays<P> {
  using Base = mpf::MpfScheme<Derived, BBMgr_Skip>;
  using Members = mpf::KdArrays<P>;

 public:
  static constexpr const kdbbt::KdBbtPolicy& kPolicy = Derived::kPolicy;
  static constexpr const mpf::MpfPolicy& kMpfPolicy = *kPolicy.mpfPolicy;
  using BadBlockMgr = ::BadBlockMgr;
  using Members::m_dwBlockMap;
  using Members::m_pSpecialBBmark;
  using Members::View;

  explicit KdTableBbt(const BadBlockMgr::BB_SCHEME_PARAMS& p) : Base(p, kPolicy.unitFile) {
    if (kPolicy.geometryCheck) {
      if (this->m_page_size != 2048) this->ErrorF(kdbbt::kFile, TC_JOB_SETUP, __LINE__, "Not supported NAND GEOMETRY ");
      this->m_bb_mark_offset = kdbbt::kMarkOffset;
    }
  }
  ~KdTableBbt() override {
    platform::kernel::DebugPrintf("%s", kPolicy.dtorLine);
    if (m_readback.badInfo != nullptr) this->m_flashapi_p->MemFree(m_readback.badInfo);
    m_readback.badInfo = nullptr;
    mpf::Release(*this, m_dwBlockMap, m_pSpecialBBmark);
  }

  int Initialize() override {
    // A line the class posts first; the work-space error repeats it.
    char first[120] = "";
    if (kPolicy.seal == kdbbt::Seal::kSpareCodes) {
      m_hw_ecc = 0;
      this->SFValueGetPrivate("Hardware ECC", &m_hw_ecc, __LINE__, kdbbt::kFile);
      std::snprintf(first, sizeof first, "ECC config for BBT %d \n", static_cast<int>(m_hw_ecc));
      this->m_flashapi_p->EventLogPost(first);
    }
    Self().BeforeSetUp(first, sizeof first);
    mpf::SetUpKd(*this, View(), this->m_dwPartGap, kMpfPolicy);
    const uint32_t n = this->m_dev_blocks;
    // Raw table pages need both halves and their codes in one page.
    if (kPolicy.seal == kdbbt::Seal::kRawStBch18 && this->m_page_sz_bytes < kdbbt::kRawPageBytes) {
      this->ErrorF(kdbbt::kFile, TC_JOB_SETUP, __LINE__, "The bad block table pages need at least %u bytes per page.",
                   kdbbt::kRawPageBytes);
      return 1;
    }
    if (m_readback.badInfo == nullptr) {
      m_readback.badInfo = static_cast<uint8_t*>(this->m_flashapi_p->MemAlloc(n));
      if (m_readback.badInfo == nullptr) {
        this->ErrorF(kdbbt::kFile, TC_NO_MEMORY, __LINE__, "No enough memory for m_pBbtBadInfo");
        return 1;
      }
    }
    // The tables are written through the image's pages of N-1 and N-2.
    bbmcore::ImageReachCheck(*this, n - 2, n - 1);
    // The table positions are programmed whatever the partitions leave out.
    this->m_flashapi_p->SectorSelectSet(SECTOR_MAP_PROG, n - 1, 1);
    this->m_flashapi_p->SectorSelectSet(SECTOR_MAP_PROG, n - 2, 1);
    Self().AfterTableSelect();
    this->m_flashapi_p->SectorMapCommit();
    // The policy's minimum, and never less than the pages the shape uses.
    const uint32_t pages = kPolicy.erasedBetween ? 17 : 16;
    const uint32_t need =
        kPolicy.workSpace > pages * this->m_page_sz_bytes ? kPolicy.workSpace : pages * this->m_page_sz_bytes;
    void* work = nullptr;
    if (this->m_flashapi_p->WorkBufGet(&work) < need || work == nullptr) {
      this->ErrorF(kdbbt::kFile, TC_NO_MEMORY, __LINE__, "%sWork Space not large enough, check Database !!!", first);
      return 1;
    }
    m_work_p = static_cast<uint8_t*>(work);
    m_readback.Reset(*this);
    return 0;
  }

  void MapBlocks() {
    mpf::MapBlocks(*this, kMpfPolicy, View());
    Self().SocketChecks();
    mpf::KdTopBlocks(*this, View(), kMpfPolicy);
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
    if (kPolicy.erasedBetween) std::memset(ErasedPage(), 0xFF, this->m_page_sz_bytes);
  }

  bool BadBlocksReadNotify() override {
    if (Base::BadBlocksReadNotify()) return true;
    if (m_work_p == nullptr) return false;
    const uint32_t n = this->m_dev_blocks;
    const bbmformat::BbtDescriptor& map = kPolicy.seal == kdbbt::Seal::kRawStBch18 ? kdbbt::kRawMap : kdbbt::kPlainMap;
    for (uint32_t d = 0; d < BadBlockMgr::MAX_SOCKET_NUM; ++d) {
      const typename BadBlockMgr::BadListView list = this->BadList(d);
      for (uint32_t copy = 0; copy < 2; ++copy) {
        uint8_t* header = TablePage(d, copy, 0);
        uint8_t* bitmap = TablePage(d, copy, 1);
        bbmformat::BbtWriter w(map, bitmap, this->m_page_sz_bytes, copy == 1);
        for (const auto& e : list) w.MarkBad(e.bad_blk, n);
        if (kPolicy.kind == kdbbt::Kind::kStInfo) {
          w.Seal();
          bbmformat::StBbtInfoPageBuild(header, this->m_page_sz_bytes, copy == 1, *kPolicy.info);
          continue;
        }
        bbmformat::HeaderedBbtHeader(header, this->m_page_sz_bytes, copy,
                                     kPolicy.fixedSize ? bbmformat::kHeaderedBbtSize : bbmformat::BlockMap2Bytes(n),
                                     list.size(), kPolicy.headerZero);
        if (kPolicy.seal == kdbbt::Seal::kRawStBch18) {
          kdbbt::RawLayout(header, this->m_page_sz_bytes);
          w.Seal();
        } else if (m_hw_ecc == 0) {
          for (uint8_t* page : {header, bitmap}) kdbbt::SpareCodes(page, this->m_mainarea_sz_bytes);
        }
      }
    }
    return false;
  }

  // The table pages the shape hands out for block `blk`, page `page`:
  // true with every socket's page in ptr (null: the image's, left as the
  // default source gave it); false for every other page.
  bool TablePages(uint32_t blk, uint32_t page, uint8_t** ptr) const {
    const uint32_t n = this->m_dev_blocks;
    if (m_work_p == nullptr || blk + 2 < n || blk >= n) return false;
    const uint32_t copy = blk == n - 1 ? 0 : 1;
    if (kPolicy.kind == kdbbt::Kind::kHeadered) {
      if (page >= (kPolicy.repeatPages ? 4u : 2u)) return false;
      for (uint32_t d = 0; d < BadBlockMgr::MAX_SOCKET_NUM; ++d) ptr[d] = TablePage(d, copy, page % 2);
      return true;
    }
    const uint32_t last = this->m_pages_per_blk - 1;
    if (page != 0 && page != last && !kPolicy.erasedBetween) return false;
    for (uint32_t d = 0; d < BadBlockMgr::MAX_SOCKET_NUM; ++d) {
      ptr[d] = page == 0 ? TablePage(d, copy, 1) : page == last ? TablePage(d, copy, 0) : ErasedPage();
    }
    return true;
  }

  void PageDataGet(uint32_t blk, uint32_t page, BadBlockMgr::DATA_MODE_E& mode, uint8_t** ptr,
                   ImagePageInfo& ipi) override {
    uint8_t* table[BadBlockMgr::MAX_SOCKET_NUM] = {};
    if (!TablePages(blk, page, table)) {
      Base::PageDataGet(blk, page, mode, ptr, ipi);
      return;
    }
    mode = BadBlockMgr::DATA_MODE_PER_SOCKET;
    for (uint32_t d = 0; d < BadBlockMgr::MAX_SOCKET_NUM; ++d) ptr[d] = table[d];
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
    uint32_t block = 0;
    if (!bbmcore::TableReadback::TopBlockOf(*this, index, SearchBlocks(), 2, block)) return 0;
    blk = static_cast<int>(block);
    const bool sig = index % 2 == 0;
    if (kPolicy.kind == kdbbt::Kind::kHeadered) {
      page = sig ? 0 : 1;
    } else {
      page = sig ? static_cast<int>(this->m_pages_per_blk - 1) : 0;
    }
    return 1;
  }
  int BB_TableAnalyzeResult(int index, uint16_t** pages) override {
    Self().OnAnalyze(index);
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
        m_header[i] = kPolicy.kind == kdbbt::Kind::kHeadered ? std::memcmp(raw, "BBT", 4) == 0
                                                             : std::memcmp(raw, bbmformat::kBbtMain, 4) == 0 ||
                                                                   std::memcmp(raw, bbmformat::kBbtMirror, 4) == 0;
        if (m_header[i]) Self().OnSignature(index, i);
        continue;
      }
      if (!m_header[i]) continue;
      Self().OnTableTaken(index, i, blk);
      const bbmformat::BbtDescriptor& map =
          kPolicy.seal == kdbbt::Seal::kRawStBch18 ? kdbbt::kRawMap : kdbbt::kPlainMap;
      bbmformat::BbtReader(map, raw, this->m_mainarea_sz_bytes, n).ForEachBad([&](uint32_t b) {
        m_readback.MarkBad(*this, i, b);
        Self().OnTableBad(i, b);
      });
      m_readback.Found(i, blk, index);
    }
    return visited ? 1 : 0;
  }
  int BB_GetBadBlockInfo(uint8_t* info) override { return m_readback.Decide(*this, info) ? 1 : 0; }

  // Hooks a class may hide (non-virtual; called through Derived).
  void BeforeSetUp(char* /*first*/, size_t /*size*/) {}
  void AfterTableSelect() {}
  void SocketChecks() {}
  void OnAnalyze(int /*index*/) {}
  void OnSignature(int /*index*/, uint32_t /*dut*/) {}
  void OnTableTaken(int /*index*/, uint32_t /*dut*/, uint32_t /*blk*/) {}
  void OnTableBad(uint32_t /*dut*/, uint32_t /*b*/) {}

  uint8_t* m_work_p = nullptr;
  uint32_t m_hw_ecc = 0;  // "Hardware ECC" (spare-code classes)
  bbmcore::TableReadback m_readback;
  bool m_header[BadBlockMgr::MAX_SOCKET_NUM] = {};

 protected:
  // The default page source: the image's page, a socket without a block null.
  void ImagePage(uint32_t blk, uint32_t page, BadBlockMgr::DATA_MODE_E& mode, uint8_t** ptr, ImagePageInfo& ipi) {
    Base::PageDataGet(blk, page, mode, ptr, ipi);
  }
  uint8_t* TablePage(uint32_t d, uint32_t copy, uint32_t which) const {
    return m_work_p + (4 * d + 2 * copy + which) * this->m_page_sz_bytes;
  }
  // Only where the policy has erased pages between map and information page.
  uint8_t* ErasedPage() const { return m_work_p + 16 * this->m_page_sz_bytes; }

 private:
  Derived& Self() { return static_cast<Derived&>(*this); }
  uint32_t SearchBlocks() const { return mpf::TableAreaBlocks(*this, kMpfPolicy); }
};
