// The MediaTek loader family's block placement, shared by the file-trans,
// FDM 4.5 and ZPH schemes (99, 157, 178, 185):
//
//   Good(s, n)   on one socket, the good block with exactly n good blocks between
//                s (inclusive) and it; kNoBlock when that passes the device
//   code area    logical header .. skipEnd - 1 on Good(0, j - header), from shiftFrom
//                on shifted by `shift` good blocks; then the packed partitions, each
//                on consecutive good blocks from its base (the previous partition's
//                reserve end, or the block after its last block)
//   FS regions   R regions of 256 physical blocks from physStart, 244 usable: each
//                region's first good block is its pattern block (logical
//                patternLog + r); FS block l goes to the region its placement value
//                selects by the socket's cumulative capacity, after the blocks placed
//                there before it
//
// Every map entry is a physical block or kNoBlock (the socket has no block for
// it; its pages are left out on that socket). A socket on which two logical
// blocks would share a physical block is failed alone, with the line of the
// check that found it.
#pragma once
#include <cstdint>

#include "bbm/BadBlockMgr.h"
#include "frame/ByteOrder.h"

namespace mtk {

constexpr uint32_t kNoBlock = BadBlockMgr::kNoBlock;
constexpr uint32_t kUnused = 0xFFFFFFFFu;
constexpr uint32_t kRegionBlocks = 256;
constexpr uint32_t kRegionUsable = 244;
constexpr uint32_t kRegionFixed = kRegionBlocks - kRegionUsable;  // blocks of a region that never carry data

// The answer of a socket step: served, failed alone, or the host asked to stop.
enum class Served : uint8_t { kYes, kFailed, kStop };
Served Fail(const BadBlockMgr& s, uint32_t dut, const char* fmt, ...) NANDALG_PRINTF(3, 4);

uint32_t Good(const BadBlockMgr& s, uint32_t dut, uint32_t start, uint32_t n);
// X(b): the map's entry, kNoBlock past it.
inline uint32_t At(const BadBlockMgr& s, const uint32_t* map, uint64_t log) {
  return map != nullptr && log < s.m_dev_blocks ? map[log] : kNoBlock;
}

struct CodePlan {
  uint32_t header = 0;   // logical blocks below it are not mapped
  uint32_t skipEnd = 0;  // header .. skipEnd - 1 skip from block 0
  uint32_t shiftFrom = kNoBlock;
  uint32_t shift = 0;
  uint32_t packFrom = 0;  // partitions packFrom .. packEnd - 1 packed
  uint32_t packEnd = 0;
  const uint32_t* start = nullptr;
  const uint32_t* size = nullptr;
  const uint32_t* maxBlocks = nullptr;
  uint32_t firstKey = 1;  // the number of partition 0 in the lines
};
// From the first partition in from .. cp - 1 with reserved blocks on, the
// partitions are packed and the skip ends at its start (none: no packing).
void PackFrom(CodePlan& plan, uint32_t from, uint32_t cp);
// Fills DUT `dut`'s code entries of `map` (already kNoBlock). A packed
// partition passing its reserve into the next base, or the device, fails the
// socket.
Served MapCode(const BadBlockMgr& s, uint32_t dut, uint32_t* map, const CodePlan& plan);
// The base of packed partition k.
uint32_t PackBase(const BadBlockMgr& s, const uint32_t* map, const CodePlan& plan, uint32_t k);

struct FsPlan {
  uint32_t logStart = 0;                // logical FS block 0
  uint32_t physStart = 0;               // first block of region 0
  uint32_t blocks = 0;                  // L
  uint32_t regions = 0;                 // R
  uint32_t patternLog = 0;              // logical block of region 0's pattern block
  const uint32_t* placement = nullptr;  // L values
};
inline FsPlan Regions(uint32_t logStart, uint32_t physStart, uint32_t blocks, uint32_t regions,
                      const uint32_t* placement) {
  FsPlan fs;
  fs.logStart = logStart;
  fs.physStart = physStart;
  fs.blocks = blocks;
  fs.regions = regions;
  fs.patternLog = logStart + blocks;
  fs.placement = placement;
  return fs;
}
// Listed bad blocks of DUT `dut` inside the regions.
uint32_t FsBadCount(const BadBlockMgr& s, uint32_t dut, const FsPlan& fs);
inline uint32_t FsAllowed(const FsPlan& fs) { return kRegionUsable * fs.regions - fs.blocks; }
extern const char* const kFsLine;  // count, socket, allowed
// The region of every placement value on a part without bad blocks must not
// go back, and every value must lie inside the regions: 553 "Image Error: ..."
// otherwise.
void CheckPlacement(const BadBlockMgr& s, const FsPlan& fs, uint16_t line, const char* file = nullptr);
// Every socket with more bad blocks in the regions than they allow is failed
// with kFsLine (failed[i] set); true when the host asked to stop.
bool FailCrowdedFs(const BadBlockMgr& s, const FsPlan& fs, bool* failed);
// Counts bad[r] for every region, maps the pattern blocks and the FS blocks.
// A placement that names no region on this socket, goes back, or leaves its
// region fails the socket with kFsLine.
Served MapFs(const BadBlockMgr& s, uint32_t dut, uint32_t* map, const FsPlan& fs, uint32_t* bad);

// A u32 as the image and the MediaTek pages hold it: little-endian, and on a
// 16-bit part with the bytes of each 16-bit unit as the data port delivers
// them (the low half first).
inline uint32_t PortU32(const uint8_t* p, bool wide) {
  if (!wide) return GetLE32(p);
  const uint8_t q[4] = {p[1], p[0], p[3], p[2]};
  return GetLE32(q);
}
inline void PutPortU32(uint8_t* p, uint32_t v, bool wide) {
  PutLE32(p, v);
  if (wide) SwapBytePairs(p, 4);
}

// An FMD5 region as its header block R0 gives it: the header words (page 0,
// twelve u32 from the image: 0 the table block offset, 1 GroupNum,
// 2 PhysicalBlkNum, 3 DataBlknum, 5 RvdBlkStartAddr, 7 mapping_table_size),
// then PhysicalBlkNum entries of physical block << 8 | group. Its mapping
// table takes `tableBlocks` blocks from r0 + mapOffset; the data blocks follow.
struct Fmd5Region {
  uint32_t r0;         // header block
  uint32_t mapOffset;  // word 0
  uint32_t groups;     // GroupNum
  uint32_t entries;    // PhysicalBlkNum
  uint32_t data;       // DataBlknum
  uint32_t rvdStart;   // RvdBlkStartAddr
  uint32_t tableSize;  // mapping_table_size
  uint32_t tableBlocks;
  bool firstDisk;
  uint32_t* table;  // entries
};
constexpr uint32_t kFmd5HeaderBytes = 48;
// The header words from its 48 bytes as the image holds them (on a 16-bit
// part each 16-bit unit as the data port delivers it).
void Fmd5ParseHeader(const uint8_t* h, bool wide, Fmd5Region& g);
// Every header value the block maps index by, against the device: GroupNum
// 1-8, the block table inside the header block, at most the device's blocks
// and no fewer entries than data blocks, a mapping table of at least a u16
// per data block and the 16 bytes of group counters and at most `tableCap`
// bytes. 553 "<prefix>: region at <r0> ..." otherwise.
void Fmd5CheckHeader(const BadBlockMgr& s, const Fmd5Region& g, uint64_t tableCap, const char* prefix, uint16_t line,
                     const char* file = nullptr);
// Every entry of the loaded block table names a block of the device, and a
// data block's entry a group of the region: 553 as above otherwise.
void Fmd5CheckTable(const BadBlockMgr& s, const Fmd5Region& g, const char* prefix, uint16_t line,
                    const char* file = nullptr);
// The highest entry x, floor <= x < below, of group 0 whose block `usable`
// accepts (a block for the mapping table); kNoBlock when there is none.
template <class Usable>
uint32_t Fmd5TableEntry(const Fmd5Region& g, uint32_t floor, uint32_t below, Usable usable) {
  for (uint32_t x = below < g.entries ? below : g.entries; x > floor;) {
    --x;
    if ((g.table[x] & 0xFFu) == 0 && usable(g.table[x] >> 8)) return x;
  }
  return kNoBlock;
}

// Programmed code blocks (selected below `end`), bit per block, host memory.
uint8_t* SnapshotSelection(BadBlockMgr& s, uint32_t end, uint16_t line, const char* file = nullptr);
inline bool Selected(const uint8_t* bits, uint32_t b) { return bits != nullptr && (bits[b / 8] >> (b % 8) & 1u) != 0; }
// A programmed code block at or above the FS start fails the socket:
// "FS Image start after %d, on DUT%d, currently %d \n".
Served CheckCodeBelowFs(const BadBlockMgr& s, uint32_t dut, const uint32_t* map, const uint8_t* selected, uint32_t end,
                        uint32_t fsPhys);

// No two programmed logical blocks on one physical block: a socket where two
// would share one fails alone. `seen`: the device's blocks in bits.
Served CheckDistinct(const BadBlockMgr& s, uint32_t dut, const uint32_t* map, const uint8_t* selected, uint8_t* seen);

// phys[i] = maps[i][log]; a block outside the device raises 40.
void Translate(const BadBlockMgr& s, const uint32_t* const* maps, uint32_t log, uint32_t* phys);
// After the default page source: a socket without a block gets a null page;
// for a generated page every other socket gets its own copy of the image
// page in bufs[i], finished by build(i).
template <class Build>
void ServePages(const BadBlockMgr& s, const uint32_t* const* maps, uint8_t* const* bufs, uint32_t blk, bool generated,
                BadBlockMgr::DATA_MODE_E& mode, uint8_t** ptr, Build build) {
  const uint8_t* image = ptr[0];
  for (uint32_t i = 0; i < BadBlockMgr::MAX_SOCKET_NUM; ++i) {
    if (At(s, maps[i], blk) == kNoBlock) {
      mode = BadBlockMgr::DATA_MODE_PER_SOCKET;
      ptr[i] = nullptr;
      continue;
    }
    if (!generated) continue;
    mode = BadBlockMgr::DATA_MODE_PER_SOCKET;
    for (uint32_t k = 0; k < s.m_page_sz_bytes; ++k) bufs[i][k] = image[k];
    build(i);
    ptr[i] = bufs[i];
  }
}

// The helpers below that take a `line` raise at it under `file`, the caller's
// file (null: the running scheme's unit).
//
// Host memory taken and checked: 553 naming the buffer.
void* Take(BadBlockMgr& s, uint64_t bytes, const char* what, uint16_t line, const char* file = nullptr);
void Give(BadBlockMgr& s, void* p);
template <class T>
void Give(BadBlockMgr& s, T*& p) {
  Give(s, static_cast<void*>(p));
  p = nullptr;
}
template <class T>
void Give(BadBlockMgr& s, T* (&perSocket)[BadBlockMgr::MAX_SOCKET_NUM]) {
  for (T*& p : perSocket) Give(s, p);
}

// Reads `n` bytes of the image at `offset` into `dst`: 553 "Image Error: <what>
// is outside the image" when the image is shorter.
void ImageRead(BadBlockMgr& s, uint64_t offset, void* dst, uint32_t n, const char* what, uint16_t line,
               const char* file = nullptr);

}  // namespace mtk
