// The partition core: a partition is a fixed block range Start ... End that
// receives Length image blocks; each socket's bad blocks are skipped inside
// their partition only. The schemes of the multiple-partition family are
// configurations of these functions: an MpfSpec says how the family reads,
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
};

// How a partition's bad-block count is held against its reserve.
enum class Overflow : uint8_t {
  kUnsigned,  // count > Size - Length; a table with Length > Size is refused
  kSigned,    // count > Size - Length as signed numbers: Length > Size fails every socket
};

struct MpfSpec {
  const char* keyPrefix;  // "QMP Partition %u"; the keys append " Start", " End", " Length"
  uint32_t firstKey;      // number of the first partition in its keys (1 or 0)
  ProgMap progMap;
  bool checkStartLength;  // the generic family's Start and Start + Length checks
  Overflow overflow;
  const char* overflowText;  // partition index from 0, then the socket number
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
};

inline bool IsUsed(const PartitionView& v, uint32_t n) { return v.start[n] != kUnused; }

// The constant key names of the sixteen-partition family.
extern const char* const kQmpStartKeys[16];
extern const char* const kQmpEndKeys[16];
extern const char* const kQmpLengthKeys[16];

// Reads Start, End and Length of every partition (required keys, in that
// order per partition), sets Size, and refuses an End beyond the device
// other than 0xFFFFFFFF. Key tables, when given, name the keys; otherwise
// they are formatted from the spec.
void ReadTable(BadBlockMgr& s, const MpfSpec& spec, const PartitionView& v, const char* const* startKeys = nullptr,
               const char* const* endKeys = nullptr, const char* const* lengthKeys = nullptr);

// Refuses, with 553 naming the partition, a table the program map and the
// walk cannot serve. Runs before any selection.
void Validate(BadBlockMgr& s, const MpfSpec& spec, const PartitionView& v);

// The program map of spec.progMap. kGaps also fills `gap` (count entries).
void ApplyProgramMap(BadBlockMgr& s, const MpfSpec& spec, const PartitionView& v, uint32_t* gap = nullptr);

// Allocates each socket's map that is still empty; 545 when the host has no memory.
void AllocMaps(BadBlockMgr& s, const PartitionView& v);
void FreeMaps(BadBlockMgr& s, const PartitionView& v);

// Rebuilds every socket's map from its bad-block list: image block
// Start + D + t goes to the t-th good block at or after Start while that
// lies within the partition, and to kNoBlock otherwise. A socket with more
// bad blocks in a partition than its reserve is reported and failed alone.
void MapBlocks(BadBlockMgr& s, const MpfSpec& spec, const PartitionView& v);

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
void BuildTrioTable(BadBlockMgr& s, BadBlockMgr::SpecialBBmark*& table);
// Nine codes: items 0 and 5 prove the block good.
void BuildFixedTable(BadBlockMgr& s, BadBlockMgr::SpecialBBmark*& table);
// 64 codes: item 0 (5 on small x8 pages) and "BB Mark position".
void BuildPositionTable(BadBlockMgr& s, BadBlockMgr::SpecialBBmark*& table);

// The scheme operations every configuration shares. Derived provides
// View(), MapBlocks() and m_pSpecialBBmark; nothing here is virtual beyond
// the slots the base classes already have.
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
  int HasSpecialBBmark() override { return 1; }
  BadBlockMgr::SpecialBBmark* GetSpecialBBmark() override { return Self().m_pSpecialBBmark; }

 private:
  Derived& Self() { return static_cast<Derived&>(*this); }
};

}  // namespace mpf
