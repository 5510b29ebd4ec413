// Relocation-table schemes: every image block keeps its own block number and
// each socket's bad blocks are relocated to good blocks of a reserved pool;
// the socket's list of (bad, replacement) pairs goes into the last page of
// block 0 as bbm/format/PxaRelocTable, the image's bytes behind it, then the
// scheme's spare-area step. A scheme is a RelocPolicy and its spare step (and
// extras); the core owns the settings, the pool check, the relocation rule
// both ways, the deselection, the table page and the translation.
//
// Pool (R reserved blocks, N device blocks):
//   kMonPool   "MON: Number of Reserved blocks" (required, at most N, the
//              table within the main area), "MON: Next Block of Reserved
//              Area" P (default N; R <= P <= N, else "over range"), "MON: Force filling FF to
//              reserved bad block tables" 1 (pages ppb-24 .. ppb-2 of block 0
//              left unprogrammed), "Spare area" nonzero (spare step on);
//              the pool is P - R .. P - 1, counted down from P - 1.
//   kRbaArea   "RBA area: Number of blocks" (required, at most N, the table
//              within the main area), "RBA area: Start block" S (default
//              N - 2N/100, below N), "Reserved block direction" (1, the
//              default: down; else up); the area ends at E = S + R when
//              that is below N, else at N; down: pool E - R .. E - 1 from
//              the top; up: S .. min(S + R, E) - 1 from S; the spare step
//              is always on.
// Set-up refusals (553): a pool that would take block 0 (the table's), and
//   image data in the pool or in N - R .. N - 1 (bbm/core/KeptBlocks.h): no
//   image data is dropped without a word.
// Rule: in list order every listed block below the pool's lower end L (P - R;
//   for the area E - R) outside the pool gets the pool's next good block;
//   listed pool blocks and blocks from L on get 0xFFFF in the table. Such a block below N - R outside the pool is a
//   programmed one the table cannot relocate: it gets no block, and a socket
//   where the image holds data in it is failed alone ("Bad block %d on DUT%d
//   holds image data above the reserved pool \n", READ). A socket listing
//   more than R blocks, or whose pool runs out of good blocks, is failed alone
//   ("Found too many bad blocks: %d, on DUT%d, max allowed is %d \n", READ).
//   A failed socket gets no block and no page, its table page included.
// Deselected for programming: N - R .. N - 1 and the pool. Blocks counted:
//   min(image blocks, N - R).
#pragma once
#include <cstdint>

#include "bbm/BadBlockMgr.h"

namespace bbmcore {

// The reserved-block count setting `key` (required: 553 "Missed Special
// Feature '<key>'"; above the device's blocks 553 "the value of '<key>' is
// over range!"; a table of 4 + 4 R bytes that leaves no room in the main
// area 553 "No Enough space for the BB table\n"); `preset` when the host
// keeps the value unchanged.
uint32_t ReadReservedCount(BadBlockMgr& s, const char* key, uint32_t preset);

struct RelocPolicy {
  enum Pool : uint8_t { kMonPool, kRbaArea };
  const char* file;       // unit file, host errors
  const char* debugName;  // class name of the Initialize and destructor debug lines
  Pool pool;
};

class RelocationScheme : public BadBlockMgr {
 public:
  RelocationScheme(const BB_SCHEME_PARAMS& p, const RelocPolicy& policy);
  ~RelocationScheme() override;

  int Initialize() override;
  void BlockNumTranslate(uint32_t log, uint32_t* phys) override { BlockNumTranslate(log, phys, 0); }
  uint32_t NumBlocksProgGet() override;
  uint32_t NumBlocksReadGet() override { return NumBlocksProgGet(); }
  void PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t** ptr, ImagePageInfo& ipi) override;
  void PageDataGetRead(uint32_t blk, uint32_t page, uint8_t*& ptr, ImagePageInfo& ipi) override {
    BadBlockMgr::PageDataGetRead(blk, page, ptr, ipi);
  }
  bool BadBlocksReadNotify() override;
  // Per socket: the replacement of a listed block, else the block itself.
  virtual void BlockNumTranslate(uint32_t log, uint32_t* phys, uint32_t unused);

  uint32_t Reserved() const { return m_Reserved; }
  uint32_t PoolFirst() const { return m_PoolFirst; }
  uint32_t PoolEnd() const { return m_PoolEnd; }

 protected:
  // Settings of the scheme's own, read after "Spare area".
  virtual void ReadSettings() {}
  // Checks of the scheme's own after the base checks, before the pool check;
  // true when a report was answered with stop.
  virtual bool CheckSockets() { return false; }
  // The table page's spare area, after the image's bytes went in behind the
  // table; run when the spare step is on.
  virtual void SpareStep(uint8_t* page) = 0;

  // Spare steps the schemes share.
  void PutHamming6(uint8_t* page) const;      // HammingEcc6Byte per 512-byte sector at spare 40 + 6k
  void PutErasedFields(uint8_t* page) const;  // 0xFF at spare 8 + 16k .. 15 + 16k
  void PutBootRomBch(uint8_t* page);          // CalBootRomEcc of bytes 0 .. 2,079 reversed at spare 32 .. 61

  uint32_t m_Reserved = 16;
  uint32_t m_NextBlock = 0;  // P
  uint32_t m_AreaStart = 0;
  uint32_t m_AreaEnd = 0;
  uint8_t m_Downward = 1;
  uint8_t m_EccUpdate = 0;
  uint8_t m_ForceFill = 0;
  uint8_t* m_pTablePage[MAX_SOCKET_NUM] = {};

 private:
  bool InPool(uint32_t b) const { return b >= m_PoolFirst && b < m_PoolEnd; }
  void BuildSocket(uint32_t dut, bool& stop);
  // A socket whose translation of `blk` is kNoBlock gets a null page.
  void LeaveOutSocketsWithoutBlock(uint32_t blk, DATA_MODE_E& mode, uint8_t** ptr);

  const RelocPolicy& m_policy;
  uint32_t m_PoolFirst = 0, m_PoolEnd = 0;  // pool blocks, end exclusive
  uint32_t m_TableLimit = 0;                // listed blocks from here on: 0xFFFF in the table
  bool m_Served[MAX_SOCKET_NUM] = {};       // its table page is built
  bool m_Failed[MAX_SOCKET_NUM] = {};       // the pool check failed it: no block, no page
};

}  // namespace bbmcore
