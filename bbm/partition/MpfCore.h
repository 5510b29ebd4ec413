// The partition core: a partition is a fixed block range Start ... End that
// receives Length image blocks; each socket's bad blocks are skipped inside
// their partition only. The schemes of the multiple-partition family are
// configurations of these functions: an MpfPolicy says how the family reads,
// checks and reports its table, a PartitionView points at the members that
// hold it.
#pragma once
#include <cstdint>

#include "bbm/BadBlockMgr.h"

namespace mpf {

// A map entry for a logical block that has no block on that socket, and the
// Start of an unused partition.
constexpr uint32_t kNoBlock = BadBlockMgr::kNoBlock;
constexpr uint32_t kUnused = 0xFFFFFFFFu;

// How the host's program map is made from the table.
enum class ProgMap : uint8_t {
  kGaps,        // deselect the blocks between data runs, highest index first, a commit per index
  kSelectData,  // deselect everything, select each data run, one commit
  kDataWindow,  // deselect the header blocks and every block outside the offset data runs, one commit
  kReserves,    // deselect every block outside the data runs (gap[n]: partition n's reserve), one commit
};

// How a partition's bad-block count is held against its reserve.
enum class Overflow : uint8_t {
  kUnsigned,  // count > Size - Length; a table with Length > Size is refused
  kSigned,    // count > Size - Length as signed numbers: Length > Size fails every socket
};

// What a used last partition of kGaps deselects above its data.
enum class Tail : uint8_t {
  kAfterData,  // Start + Length ... the device's end: its reserve too
  kAfterEnd,   // End + 1 ... the device's end: its reserve stays selected
};

// The constant key names of a sixteen-partition family, by partition index.
struct KeyNames {
  const char* const* start;
  const char* const* end;
  const char* const* length;
};
extern const KeyNames kQmpKeys;  // "QMP Partition 1 Start" ... "QMP Partition 16 Length"
extern const KeyNames kImpKeys;  // "IMP Partition 1 Start" ... "IMP Partition 16 Length"
extern const KeyNames kMmpKeys;  // "MMP Partition 1 Start" ... "MMP Partition 16 Length"

// A family's record. Every field has a default (the defaults are the gap
// family's "DUT%d" record, kGapsDut), so a unit starts from MpfPolicy{} or a
// family record below and assigns by name only what its family changes:
//   constexpr mpf::MpfPolicy kX = [] { mpf::MpfPolicy p = mpf::kGapsSkt; p.optionalKeys = true; return p; }();
// The records stay constexpr: the format texts are checked at compile time.
struct MpfPolicy {
  FmtInts<1> keyPrefix = "QMP Partition %u";  // the keys append " Start", " End", " Length"
  uint32_t firstKey = 1;                      // number of the first partition in its keys (1 or 0)
  ProgMap progMap = ProgMap::kGaps;
  bool checkStartLength = false;  // the generic family's Start and Start + Length checks
  Overflow overflow = Overflow::kUnsigned;
  FmtInts<2> overflowText = "Not enough blocks in partition %d on DUT%d \n";  // partition index from 0, socket number
  Tail tail = Tail::kAfterData;
  const KeyNames* keys = &kQmpKeys;  // sixteen-partition classes: the names their key tables hold
  bool inPages = false;              // Start, End and Length keys in pages (Length rounded up to blocks)
  bool keepFirstReserve = false;     // kReserves: partition 0's reserve stays selected
  bool firstIdentity = false;        // partition 0 one to one: a bad block there has no block, no overflow
  const char* assertEnd = "assert failed: endPart<m_dev_blocks";
  const char* assertStart = "assert failed: logBlock>=0";
  const char* mapMemoryText = "No enough memory m_dwBlockMap";  // error of a refused map
  uint32_t mapMemoryCode = 545;                                 // TC_NO_MEMORY
  // Version 2.1: the count, the offset and each Length echoed to the event
  // log, bit 31 of Length ignored, and the data offset counted one block
  // shorter (an offset of 0 refused).
  bool multiFormat21 = false;
  // Every partition key optional: a missing one keeps the preset value.
  bool optionalKeys = false;
  bool identityFill = false;     // blocks outside every partition keep their own number (else no block)
  uint32_t overflowAddress = 0;  // address of an overflowing socket's READ report
  bool oneCommit = false;        // kGaps: one commit after the last index instead of one per index
  bool refuseNoData = false;     // a used partition of Length 0 is refused
  // Formatted keys: the words after the partition's name of its data length
  // and of the fourth key (the view's attribute), and the text of an End
  // beyond the device.
  const char* lengthKey = "Length";
  const char* attributeKey = "Attribute";
  const char* endText = "Partition End Address exceeds device size.";
  // Schemes that keep their bad-block tables in the top blocks: the table
  // area is the top tableAreaBlocks blocks, plus "BB: max allowed" more with
  // tableAreaMaxBad (where the writer takes the highest good blocks, which a
  // socket's bad blocks push down). The writer keeps its table blocks inside
  // it (a socket whose table blocks fall below fails) and the read-back
  // searches exactly it: one number for both, from TableAreaBlocks.
  uint32_t tableAreaBlocks = 0;
  bool tableAreaMaxBad = false;
};

// The table area of `policy` in blocks from N-1 down, at most the device.
inline uint32_t TableAreaBlocks(const BadBlockMgr& s, const MpfPolicy& policy) {
  const uint64_t blocks = uint64_t{policy.tableAreaBlocks} + (policy.tableAreaMaxBad ? s.m_blk_bad_max : 0u);
  return blocks < s.m_dev_blocks ? static_cast<uint32_t>(blocks) : s.m_dev_blocks;
}

// How a partition's blocks are placed.
enum class Placement : uint8_t {
  kSkip,          // image block Start + t on the t-th good block at or after Start
  kInPlace,       // every block on its own number; a bad one has none
  kInPlacePairs,  // pairs Start + 2t, Start + 2t + 1 on their own numbers; a pair with a bad block has none
  kGroups,        // every block on its own number, a bad one without; each group of groupSize blocks from
                  // Start (the last one cut at End) must hold a good block
  kDown,          // image block End - t on the t-th good block at or below End; the data run is the
                  // partition's last Length blocks (the gap program map and the overflow test as kSkip)
};

// The members that hold one scheme's table and maps.
struct PartitionView {
  uint32_t count;
  uint32_t* start;
  uint32_t* end;
  uint32_t* length;
  uint32_t* size;
  uint32_t* badCnt[BadBlockMgr::MAX_SOCKET_NUM];  // `count` each
  uint32_t** blockMap;                            // MAX_SOCKET_NUM maps of m_dev_blocks entries
  uint32_t dataOffset;                            // image blocks before the data (header)
  // Logical blocks placed two at a time on two consecutive good blocks, in a
  // partition that holds the whole range (kNoBlock: none).
  uint32_t pairStart = kNoBlock;
  uint32_t pairEnd = kNoBlock;
  // Called per DUT and used partition after its overflow test (the skipping
  // walk only), for a scheme's own per-partition socket checks.
  void (*partitionCheck)(BadBlockMgr& s, uint32_t dut, uint32_t n) = nullptr;
  // Per partition: the logical block of its first data block (null: Start
  // + dataOffset), and the bad blocks it allows (null: Size - Length).
  const uint32_t* logStart = nullptr;
  const uint32_t* maxBad = nullptr;
  // A fourth key per partition, " Attribute" after Length (null: none).
  uint32_t* attribute = nullptr;
  // Partitions placed block for block (a bad block has no block on that
  // socket) after their overflow test; null: every partition skips.
  bool (*inPlace)(const PartitionView& v, uint32_t n) = nullptr;
  // Partitions starting at or above this block never fail a socket: what
  // does not fit is dropped (kNoBlock: every partition is tested).
  uint32_t quietFrom = kNoBlock;
  // With maxBad: a partition overflows past either limit.
  bool maxBadAlso = false;
  // Called per DUT and used partition before its overflow test.
  void (*beforeOverflow)(BadBlockMgr& s, uint32_t dut, uint32_t n) = nullptr;
  // Only sockets holding a part are walked; the others' maps hold no block.
  bool activeOnly = false;
  // The overflow line of a partition placed in place (null: the policy's).
  FmtInts<2> inPlaceOverflowText = nullptr;
  // Per partition (null: all kSkip). An in-place partition without a single
  // good block (pair) is reported like an overflow, and the partitions after
  // it with the same placement are not mapped on that socket.
  const Placement* placement = nullptr;
  uint32_t groupSize = 1;  // kGroups
};

inline bool IsUsed(const PartitionView& v, uint32_t n) { return v.start[n] != kUnused; }
// The first block of partition n's data run: End - Length + 1 for kDown, else Start.
inline uint32_t DataStart(const PartitionView& v, uint32_t n) {
  return v.placement != nullptr && v.placement[n] == Placement::kDown ? v.end[n] - v.length[n] + 1 : v.start[n];
}

// The members of the sixteen-partition classes, by the family's names
// (m_dwPartGap unused outside the gap map, m_pSpecialBBmark outside classes
// with a mark table).
struct Mpf16Members {
  uint32_t m_dwPartStart[16]{};
  uint32_t m_dwPartEnd[16]{};
  uint32_t m_dwPartLength[16]{};
  uint32_t m_dwPartSize[16]{};
  uint32_t m_dwPartBadCnt[BadBlockMgr::MAX_SOCKET_NUM][16]{};
  uint32_t m_dwPartGap[16]{};
  uint32_t* m_dwBlockMap[BadBlockMgr::MAX_SOCKET_NUM]{};
  BadBlockMgr::SpecialBBmark* m_pSpecialBBmark = nullptr;
  const char* m_pszStartKey[16]{};
  const char* m_pszEndKey[16]{};
  const char* m_pszLengthKey[16]{};

  bool IsPartitionUsed(uint32_t n) const { return m_dwPartStart[n] != kUnused; }
  PartitionView View();
};

// The gap family's tables: "QMP Partition N ..." from 1, the blocks
// between the data runs left out, the overflow line naming "SKT %d" or
// "DUT%d".
inline constexpr MpfPolicy kGapsDut{};
inline constexpr MpfPolicy kGapsSkt = [] {
  MpfPolicy p{};
  p.overflowText = "Not enough blocks in partition %d on SKT %d \n";
  return p;
}();

// The version 2.1 table: "QMP Max Partitions" partitions from 0 behind
// "QMP Data Offset", the data windows left selected, signed overflow.
inline constexpr MpfPolicy kV21Dut = [] {
  MpfPolicy p{};
  p.firstKey = 0;
  p.progMap = ProgMap::kDataWindow;
  p.overflow = Overflow::kSigned;
  return p;
}();

// The page-given family's table: "SMP Partition N ..." in pages, from 1,
// every block outside the data runs left out of the program map.
inline constexpr MpfPolicy kSmpPages = [] {
  MpfPolicy p{};
  p.keyPrefix = "SMP Partition %u";
  p.progMap = ProgMap::kReserves;
  p.inPages = true;
  return p;
}();

// The members of the version 2.1 classes: P partitions from "QMP Max
// Partitions", numbered from 0, behind "QMP Data Offset" (whole image blocks).
struct Mpf21Members {
  uint32_t m_num_partitions = 0;
  uint32_t m_dwDataOffset = 0;
  uint32_t m_dwDataOffsetBlks = 0;
  uint32_t* m_pdwPartStart = nullptr;  // runtime heap, P entries each
  uint32_t* m_pdwPartEnd = nullptr;
  uint32_t* m_pdwPartLength = nullptr;
  uint32_t* m_pdwPartSize = nullptr;
  uint32_t* m_pdwPartBadCnt[BadBlockMgr::MAX_SOCKET_NUM]{};
  uint32_t* m_dwBlockMap[BadBlockMgr::MAX_SOCKET_NUM]{};
  BadBlockMgr::SpecialBBmark* m_pSpecialBBmark = nullptr;
  // A fourth key per partition (" Attribute"), held when m_bAttribute.
  bool m_bAttribute = false;
  uint32_t* m_pdwPartAttribute = nullptr;

  bool IsPartitionUsed(uint32_t n) const { return m_pdwPartStart[n] != kUnused; }
  PartitionView View();
  void FreeArrays();
};
// Initialize after BadBlockMgr::Initialize: count, data offset, arrays,
// ReadTable, Validate, ApplyProgramMap, AllocMaps. Release21: the dtor's part.
void SetUp21(BadBlockMgr& s, const MpfPolicy& policy, Mpf21Members& m);
void Release21(BadBlockMgr& s, Mpf21Members& m);

// Partition arrays of N entries held in the object (m_dwPartGap: the blocks
// left out before each partition, or each reserve for kReserves). The page-
// given classes take "SMP Partition Number" partitions (at most N), every one
// in use; the wide classes use all N.
template <uint32_t N>
struct MpfArrays {
  static constexpr uint32_t kMax = N;
  uint32_t m_num_partitions = N;
  uint32_t m_dwPartStart[N]{};
  uint32_t m_dwPartEnd[N]{};
  uint32_t m_dwPartLength[N]{};
  uint32_t m_dwPartSize[N]{};
  uint32_t m_dwPartGap[N]{};
  uint32_t m_dwPartBadCnt[BadBlockMgr::MAX_SOCKET_NUM][N]{};
  uint32_t* m_dwBlockMap[BadBlockMgr::MAX_SOCKET_NUM]{};
  BadBlockMgr::SpecialBBmark* m_pSpecialBBmark = nullptr;

  bool IsPartitionUsed(uint32_t n) const { return m_dwPartStart[n] != kUnused; }
  PartitionView View() {
    return {m_num_partitions, m_dwPartStart,
            m_dwPartEnd,      m_dwPartLength,
            m_dwPartSize,     {m_dwPartBadCnt[0], m_dwPartBadCnt[1], m_dwPartBadCnt[2], m_dwPartBadCnt[3]},
            m_dwBlockMap,     0};
  }
};
template <uint32_t N>
using MpfPageMembers = MpfArrays<N>;
// Initialize after BadBlockMgr::Initialize: "SMP Partition Number" (553
// outside 1 ... max), the page-given table, Validate, ApplyProgramMap (gap:
// the reserves), AllocMaps. Release: maps and mark table.
void ReadCount(BadBlockMgr& s, const char* key, uint32_t max, uint32_t& count);
// ReadTable (formatted keys), Validate, ApplyProgramMap, AllocMaps.
void SetUpTable(BadBlockMgr& s, const MpfPolicy& policy, const PartitionView& v, uint32_t* gap);
template <uint32_t N>
void SetUpPages(BadBlockMgr& s, const MpfPolicy& policy, MpfPageMembers<N>& m) {
  ReadCount(s, "SMP Partition Number", N, m.m_num_partitions);
  SetUpTable(s, policy, m.View(), m.m_dwPartGap);
}
void Release(BadBlockMgr& s, uint32_t** maps, BadBlockMgr::SpecialBBmark*& table);

// Initialize of a sixteen-partition class after BadBlockMgr::Initialize:
// ReadTable16 (key-name tables, ReadTable), then Prepare16 (Validate,
// ApplyProgramMap, AllocMaps). A class that reads more keys between the two
// calls them apart.
void ReadTable16(BadBlockMgr& s, const MpfPolicy& policy, Mpf16Members& m);
void Prepare16(BadBlockMgr& s, const MpfPolicy& policy, Mpf16Members& m);
inline void SetUp16(BadBlockMgr& s, const MpfPolicy& policy, Mpf16Members& m) {
  ReadTable16(s, policy, m);
  Prepare16(s, policy, m);
}
// The destructor's part: maps and mark table back to the host.
void Release16(BadBlockMgr& s, Mpf16Members& m);

// Reads Start, End and Length of every partition (required keys, in that
// order per partition), sets Size, and refuses an End beyond the device
// other than 0xFFFFFFFF. Key tables, when given, name the keys; otherwise
// they are formatted from the record's key prefix.
void ReadTable(BadBlockMgr& s, const MpfPolicy& policy, const PartitionView& v, const char* const* startKeys = nullptr,
               const char* const* endKeys = nullptr, const char* const* lengthKeys = nullptr);

// Reads "<prefix N> <suffix>" of every column of one partition, in column
// order, each required (a family with other keys than Start, End, Length).
struct KeyColumn {
  const char* suffix;
  uint32_t* values;
};
void ReadPartitionKeys(BadBlockMgr& s, const char* prefixFmt, uint32_t number, uint32_t index, const KeyColumn* columns,
                       uint32_t n);

// Refuses, with 553 naming the partition, a table the program map and the
// walk cannot serve. Runs before any selection.
void Validate(BadBlockMgr& s, const MpfPolicy& policy, const PartitionView& v);

// The program map of policy.progMap. kGaps also fills `gap` (count entries).
void ApplyProgramMap(BadBlockMgr& s, const MpfPolicy& policy, const PartitionView& v, uint32_t* gap = nullptr);

// Allocates each socket's map that is still empty; 545 with `text` when the
// host has no memory.
void AllocMaps(BadBlockMgr& s, const PartitionView& v, const char* text = "No enough memory m_dwBlockMap",
               uint32_t code = 545);
void FreeMaps(BadBlockMgr& s, const PartitionView& v);

// Rebuilds every socket's map from its bad-block list: image block
// Start + D + t goes to the t-th good block at or after Start while that
// lies within the partition, and to kNoBlock otherwise. A socket with more
// bad blocks in a partition than its reserve is reported and failed alone.
// True when such a report was answered 0 (families that end the set-up then).
bool MapBlocks(BadBlockMgr& s, const MpfPolicy& policy, const PartitionView& v);
// The same walk for partitions numbered in another block space: lists[i]
// holds DUT i's bad blocks renumbered into it (counts[i], ascending), and
// every placed block goes through toDevice.
using ToDevice = uint32_t (*)(const BadBlockMgr& s, uint32_t block);
bool MapBlocks(BadBlockMgr& s, const MpfPolicy& policy, const PartitionView& v, const uint32_t* const* lists,
               const uint32_t* counts, ToDevice toDevice);

// After the maps, for schemes whose tables take logical blocks N-1, N-2, ...
// (tables[k]: socket dut's block of logical N-1-k, kNoBlock for none): a
// selected logical block below them that maps onto a table block would be
// programmed twice, so that socket fails with kTableTakenText (partition
// index from 0, socket number, the block; READ at `address`). A socket
// already failed in this set gets no second line. True when it failed.
inline constexpr const char* kTableTakenText = "Partition %d on SKT %d: a data block would land on table block %d \n";
bool TableBlocksTaken(BadBlockMgr& s, const PartitionView& v, uint32_t dut, const uint32_t* tables, uint32_t count,
                      uint32_t address = 0);

// phys[i] = socket i's map entry; a block outside the device raises 40.
void Translate(BadBlockMgr& s, const PartitionView& v, uint32_t log, uint32_t* phys);

// After the default page source: a socket without a block for `log` gets a
// null page of its own, so it is left out of the page instead of being
// handed data for a block it does not have.
void NullNoBlockPages(const BadBlockMgr& s, const PartitionView& v, uint32_t log, BadBlockMgr::DATA_MODE_E& mode,
                      uint8_t** ptr);

// Mark tables of the family, built into `table` (host memory) unless it
// exists; the table is in place before any check that may raise, so the
// destructor returns it.
// One code per spare byte; main areas of 512, 2048, 4096 or 8192 bytes
// (checked by the caller); "Special BB Mark Valid", "Bad Block Marker
// Offset" and "Bad Block Mark Masks" add a code.
// `entries` 0: one per spare byte.
// `style`: the small-page x8 table with item 5 alone (not 0), and another
// text for a width neither 8 nor 16 bits.
struct TrioStyle {
  bool smallX8FiveOnly = false;
  const char* widthText = nullptr;
};
void BuildTrioTable(BadBlockMgr& s, BadBlockMgr::SpecialBBmark*& table, uint32_t entries = 0,
                    const TrioStyle& style = TrioStyle{});
// The trio table with one code per spare byte for main areas of 512, 2048,
// 4096 and, with `upTo8192`, 8192 bytes; any other size is 553 "Page Size is
// not supported" (before any table is taken).
void BuildTrioTableForPages(BadBlockMgr& s, BadBlockMgr::SpecialBBmark*& table, bool upTo8192);
// A fixed list of proving items per data width, ended at `endAt`.
struct MarkList {
  uint32_t entries;
  uint32_t endAt;
  uint32_t count;
  uint32_t items[3];
};
// `optional`: a host without memory for it leaves the table null (the
// scheme then offers none) instead of raising.
void BuildListTable(BadBlockMgr& s, BadBlockMgr::SpecialBBmark*& table, const MarkList& x8, const MarkList& x16,
                    bool optional = false);
// Nine codes: items 0 and 5 prove the block good.
inline void BuildFixedTable(BadBlockMgr& s, BadBlockMgr::SpecialBBmark*& table) {
  constexpr MarkList kFixed{9, 6, 2, {0, 5}};
  BuildListTable(s, table, kFixed, kFixed);
}
// 64 codes: item 0 (5 on small x8 pages) and "BB Mark position".
// `halveOnX16`: the position counts bytes and an x16 table words.
void BuildPositionTable(BadBlockMgr& s, BadBlockMgr::SpecialBBmark*& table, bool halveOnX16 = true);

// The scheme operations every configuration shares. Derived provides
// kMpfPolicy, View() and m_pSpecialBBmark (Mpf16Members has both); nothing here
// is virtual beyond the slots the base classes already have. MapBlocks is
// the family's non-virtual member; a class that renumbers hides it.
template <class Derived, class Base>
class MpfScheme : public Base {
 public:
  using Base::Base;
  using Base::BlockNumTranslate;

  void BlockNumTranslate(uint32_t log, uint32_t* phys) override { Translate(*this, Self().View(), log, phys); }
  uint32_t NumBlocksProgGet() override { return this->m_dev_blocks; }
  void PageDataGet(uint32_t blk, uint32_t page, BadBlockMgr::DATA_MODE_E& mode, uint8_t** ptr,
                   ImagePageInfo& ipi) override {
    Base::PageDataGet(blk, page, mode, ptr, ipi);
    NullNoBlockPages(*this, Self().View(), blk, mode, ptr);
  }
  bool BadBlocksReadNotify() override {
    const bool stop = Base::BadBlocksReadNotify();
    if (!stop) Self().MapBlocks();
    return stop;
  }
  // A class without a mark table leaves the member null.
  int HasSpecialBBmark() override { return Self().m_pSpecialBBmark != nullptr ? 1 : 0; }
  BadBlockMgr::SpecialBBmark* GetSpecialBBmark() override { return Self().m_pSpecialBBmark; }
  void MapBlocks() { mpf::MapBlocks(*this, Derived::kMpfPolicy, Self().View()); }

 private:
  Derived& Self() { return static_cast<Derived&>(*this); }
};

}  // namespace mpf
