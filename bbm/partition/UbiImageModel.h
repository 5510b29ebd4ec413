// The image-table model of the UBI partition schemes: the image's block 0
// holds the partition table (bbm/format/UbiImagePartitionTable.h); each
// socket's partition takes its image blocks on its first good blocks and
// "pad" blocks on the rest, and blocks without UBI data get an erase-counter
// header page (bbm/format/UbiEcHeader.h) sealed with the BrcmBch4 spare code.
//
// Logical blocks: 0 the header block (never programmed), 1 ... dataBlocks - 1
// the partitions' image blocks, then per UBI entry PSize - LSize pad blocks
// (m_Blank_info[u] = {start, end}), nothing after m_tot_img_blks.
//
// A configuration says how the header page is had (built in a word order, or
// copied from the image), which blocks receive it, and whether logical block
// 0 carries a pad; the schemes choose theirs.
#pragma once
#include <cstdint>

#include "bbm/BadBlockMgr.h"
#include "bbm/format/UbiEcHeader.h"
#include "bbm/format/UbiImagePartitionTable.h"
#include "bbm/partition/BBMgr_Qualcomm.h"
#include "platform/kernel.h"

namespace ubi {

constexpr uint32_t kBootRecordBytes = 60;

struct UbiModelConfig {
  bbmformat::UbiWordOrder order;  // how a built header's words are stored
  FmtInts<2> overflowText;        // partition index from 0, then the socket number
  // Header pages copied from the image's block 0 (page k + 1 of entry k, at
  // `headerStride` bytes a page; 0: the page size) instead of built.
  bool headerFromImage = false;
  uint32_t headerStride = 0;
  bool blankDataHeader = true;  // a UBI data block whose page 0 is blank gets the header page
  bool padsBlankOnly = true;    // pads get the header only where the image's page 0 is blank
  // Pads may run one block past the image when the last UBI entry ends at
  // the device's end; logical block 0 then carries that pad.
  bool block0Reuse = false;
  bool padEndInside = false;  // a pad range must end below the image's last block (assertion 32)
  // A built header page's spare code: BrcmBch4 per 512-byte sector at
  // 16 i + 9, or a BCH-8 over GF(2^13) per sector at 12 + 13 i.
  enum class Spare : uint8_t { kBrcmBch4, kBch8At12 };
  Spare spare = Spare::kBrcmBch4;
  // Page 0 of block 0 carries each socket's boot record (where partitions 1
  // and 2 start there); logical block 0 is physical block 0 everywhere.
  bool bootRecord = false;
};

struct BlankRange {
  uint32_t dwSt;
  uint32_t dwEnd;  // exclusive
};

// The members of the model, by the family's names.
struct UbiMembers {
  uint32_t* m_dwBlockMap[BadBlockMgr::MAX_SOCKET_NUM]{};  // image-block entries each
  uint8_t* m_pEcHdrPage[bbmformat::kUbiMaxEntries]{};     // page bytes each; null for plain partitions
  uint8_t* m_pBlankPage = nullptr;
  bbmformat::UbiEntry m_entry[bbmformat::kUbiMaxEntries]{};
  BlankRange m_Blank_info[bbmformat::kUbiMaxEntries]{};
  uint32_t m_num_partitions = 0;
  uint32_t m_tot_img_blks = 0;
  uint32_t m_tot_real_img_blks = 0;
  uint8_t IsUBIFS[bbmformat::kUbiMaxEntries]{};
  uint32_t blankdatacheck = 0;
  uint32_t currentblocknum = 0;
  uint8_t m_bBlock0Reused = 0;
  uint8_t* m_pZeroBlockPage[BadBlockMgr::MAX_SOCKET_NUM]{};  // boot-record pages
  uint8_t m_ZeroBlockRecord[BadBlockMgr::MAX_SOCKET_NUM][kBootRecordBytes]{};
  uint32_t m_dwZeroBlock = 0;
};

// Initialize after BadBlockMgr::Initialize: reads and checks the table
// (553 "Image Error: ..." before any selection), sets the program map (a
// commit after each group), allocates the maps (545), reads each UBI
// partition's sequence number and builds its header page.
void SetUp(BadBlockMgr& s, UbiMembers& m, const UbiModelConfig& c);
// The destructor's part.
void Release(BadBlockMgr& s, UbiMembers& m);
// Every socket's map from its bad-block list; a socket whose partition
// cannot hold its image is reported with the configuration's line and
// failed (the answer is not waited for).
void MapBlocks(BadBlockMgr& s, UbiMembers& m, const UbiModelConfig& c);
// phys[i] = DUT i's entry (kNoBlock outside the map).
void Translate(const BadBlockMgr& s, const UbiMembers& m, uint32_t log, uint32_t* phys);
// After the default page source: header pages for blank UBI blocks and pads,
// pages left out where nothing is written.
void PageData(const BadBlockMgr& s, UbiMembers& m, const UbiModelConfig& c, uint32_t blk, uint32_t page,
              BadBlockMgr::DATA_MODE_E& mode, uint8_t** ptr);

// The scheme operations every configuration shares. Derived gives kConfig,
// kName (its class name in the debug lines; null: none), kLoaded (the line
// after the set-up; null: none) and kDtorLine.
template <class Derived>
class UbiScheme : public BBMgr_Qualcomm, public UbiMembers {
 public:
  UbiScheme(const BB_SCHEME_PARAMS& p, const char* unitFile) : BBMgr_Qualcomm(p, unitFile) {}

  int Initialize() override {
    if (Derived::kName != nullptr) platform::kernel::DebugPrintf("%s::Initialize\n", Derived::kName);
    BadBlockMgr::Initialize();
    SetUp(*this, *this, Derived::kConfig);
    if (Derived::kLoaded != nullptr) platform::kernel::DebugPrintf("%s", Derived::kLoaded);
    return 0;
  }
  using BBMgr_Qualcomm::BlockNumTranslate;
  void BlockNumTranslate(uint32_t log, uint32_t* phys) override { Translate(*this, *this, log, phys); }
  uint32_t NumBlocksProgGet() override { return m_img_blocks; }
  void PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t** ptr, ImagePageInfo& ipi) override {
    BadBlockMgr::PageDataGet(blk, page, mode, ptr, ipi);
    PageData(*this, *this, Derived::kConfig, blk, page, mode, ptr);
  }
  bool BadBlocksReadNotify() override {
    if (Derived::kName != nullptr) platform::kernel::DebugPrintf("%s::BadBlocksReadNotify\n", Derived::kName);
    const bool stop = BadBlockMgr::BadBlocksReadNotify();
    if (!stop) MapBlocks();
    // Each device set starts a new blank-page record.
    blankdatacheck = 0;
    currentblocknum = 0;
    return stop;
  }
  ~UbiScheme() override {
    platform::kernel::DebugPrintf("%s", Derived::kDtorLine);
    Release(*this, *this);
  }

  void MapBlocks() { ubi::MapBlocks(*this, *this, Derived::kConfig); }
};

}  // namespace ubi
