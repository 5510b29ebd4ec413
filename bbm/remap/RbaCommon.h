// Steps the RBA table schemes (275, 280, 277, 193, 218) share: a fixed
// reserved block area (RBA) at the top of the device whose good blocks replace
// each socket's listed bad blocks below it, from the top down, a per-socket
// block map (logical -> physical, kNoBlock where a socket gets no data) and a
// per-socket table page the scheme builds (bbm/format/RbaTablePage.h).
//
//   Open       Initialize's common part: a device with blocks above the RBA's
//              start (553 otherwise), the two layout lines (the first with the
//              device's blocks and the RBA's size, the second with the first
//              user block), the image within the device (553 "Image
//              blks exceed device blks"), the bad-block maximum lowered to the
//              RBA's size and to the pairs the table page holds, the
//              framework's Initialize, then the maps (0xFF) and table pages.
//   MapSocket  one socket's map: every block itself, then the replacements the
//              rule hands out from `pool`; a shortfall fails the socket alone.
//   Translate  phys[i] = map i at `log`; 40 beyond the programmed blocks.
//   ServeTablePage  a generated page per socket, none where the map gives the
//              socket no block.
//   PlaceCopies  the two table copies on a window's lowest good block and its
//              highest good block above it.
//   LinearTable  the big-endian table page (header, pairs of the listed
//              blocks below a bound) with an erased spare.
//   TableScheme  the class 193, 275 (280 through it) and 277 are declared
//              on: layout, table headers, maps and pages, the translation,
//              the programmed blocks and the mapping after the framework's
//              bad-block read.
#pragma once
#include <cstdint>

#include "bbm/BadBlockMgr.h"
#include "bbm/core/ReservePool.h"
#include "bbm/format/RbaTablePage.h"

namespace rbacommon {

using Buffers = uint8_t * [BadBlockMgr::MAX_SOCKET_NUM];

inline uint32_t* MapOf(uint8_t* buffer) { return reinterpret_cast<uint32_t*>(buffer); }

struct OpenArgs {
  FmtInts<2> totalLine;  // "Device Total Blocks=..." of the scheme: device blocks, RBA size
  uint32_t rbaStart;
  uint32_t rbaSize;  // the RBA's blocks the replacements may use up
  uint32_t ubaStart;
  uint32_t pairCapacity;  // pairs one table page holds
  uint8_t pageFill;       // table pages' fill when allocated
};

// 0, or 1 when the framework's Initialize failed.
int Open(BadBlockMgr& s, const OpenArgs& a, Buffers& maps, Buffers& pages, uint16_t line);

// `stop` set when the host answers a report with 0. A socket left short of
// replacements is failed alone and its whole map is kNoBlock (DropSocket).
bbmcore::ReplaceOutcome MapSocket(BadBlockMgr& s, uint32_t dut, bbmcore::ReservePool& pool,
                                  const bbmcore::ReplaceRule& rule, uint32_t* map, bool* stop);

// Fails DUT `dut` alone with `line` (socket-number argument) when it is active; true when the host stops.
bool FailActive(BadBlockMgr& s, uint32_t dut, const FmtInts<1>& line);

// At `line` under `file`, the caller's (null: the running scheme's unit).
void Translate(BadBlockMgr& s, Buffers& maps, uint32_t log, uint32_t* phys, uint16_t line, const char* file = nullptr);

// A failed socket gets no block: every entry of its map kNoBlock.
void DropSocket(const BadBlockMgr& s, uint32_t* map);

// After a page source: null pages for the sockets whose map gives `blk` no
// block, so no data reaches a socket without one.
void LeaveOutNoBlock(const BadBlockMgr& s, Buffers& maps, uint32_t blk, BadBlockMgr::DATA_MODE_E& mode, uint8_t** ptr);

// For the table page of logical block `blk`: per-socket pages, null where
// map[blk] is kNoBlock.
void ServeTablePage(Buffers& maps, Buffers& pages, uint32_t blk, BadBlockMgr::DATA_MODE_E& mode, uint8_t** ptr);

// map[log1] / map[log2] = the window's lowest good block / its highest above
// it; false (both kNoBlock) without two good blocks in lo .. hi.
bool PlaceCopies(const bbmcore::BadSet& bad, uint32_t lo, uint32_t hi, uint32_t* map, uint32_t log1, uint32_t log2);

// DUT `dut`'s page: the header, then {bad, repl} of its listed blocks below
// `below` in list order, big-endian; spare 0xFF (the caller adds its code).
void LinearTable(BadBlockMgr& s, uint32_t dut, uint8_t* page, const rba::TableHeader& h, uint32_t below);

// The user block area (UBA) and `copies` table blocks (NumBlocksProgGet: the
// UBA's blocks + copies), translated through the per-socket maps; after the
// framework's bad-block read, MapBlocks then BMPBufferGenerate. A member
// gives its Initialize (Open fills the maps and pages), both steps and its
// PageDataGet.
class TableScheme : public BadBlockMgr {
 public:
  TableScheme(const BB_SCHEME_PARAMS& p, const char* unitFile, uint32_t copies)
      : BadBlockMgr(p, unitFile), m_copies(copies) {}
  ~TableScheme() override;

  void BlockNumTranslate(uint32_t log, uint32_t* phys) override;
  uint32_t NumBlocksProgGet() override { return m_usUBASize + m_copies; }
  uint32_t NumBlocksReadGet() override { return NumBlocksProgGet(); }
  bool BadBlocksReadNotify() override;

  // Replacements, maps and table blocks of every socket; true: the host stopped.
  virtual bool MapBlocks() = 0;
  // Every socket's table page from its m_stBadBlkInfo and bad-block list.
  virtual void BMPBufferGenerate() = 0;

  struct BadBlkInfo {
    uint32_t dwSignature;
    uint32_t dwBadBlkCnt;
    uint32_t dwReDirectBlkIdx;
  };

  uint32_t m_usUBAStart = 0;
  uint32_t m_usUBASize = 0;
  uint32_t m_usBBTBlock = 0;
  uint32_t m_usDupBBTBlock = 0;
  uint32_t m_usRBAStart = 0;
  uint32_t m_usRBASize = 0;
  BadBlkInfo m_stBadBlkInfo[MAX_SOCKET_NUM] = {};
  uint8_t* m_dwBlockMap[MAX_SOCKET_NUM] = {};  // m_dev_blocks u32 each
  uint8_t* m_pBBTPage[MAX_SOCKET_NUM] = {};

 private:
  uint32_t m_copies;
};

}  // namespace rbacommon
