// What the XSR/GBBM schemes share beyond the on-flash format (bbm/format/
// XsrPoolControlBlock.h): their area settings and checks, the per-socket pool
// (system blocks, replacements, which sockets are served) and the block
// translation. A scheme class holds an XsrPool and calls these from its own slots.
//
// A socket is served when its pool was built; a socket failed at set-up (by the
// framework's count check or by the scheme) is not, and every block of it
// translates to kNoBlock. A socket that is already off gets the scheme's line but no
// second report.
#pragma once
#include <cstdint>

#include "bbm/BadBlockMgr.h"
#include "bbm/format/XsrPoolControlBlock.h"

namespace xsr {

struct XsrPool {
  Version version = Version::kV2;
  uint32_t rbaStart = 0;       // m_usRBAStartNo
  uint32_t rbaSize = 0;        // m_usRBABlkAmount
  uint32_t ubaStart = 0;       // m_usUBAStartNo
  uint32_t unlockedStart = 0;  // m_UnlockedAreaStartBlk
  uint32_t dataBlocks = 0;     // D
  uint32_t sys[BadBlockMgr::MAX_SOCKET_NUM][6] = {};
  bool served[BadBlockMgr::MAX_SOCKET_NUM] = {};
  // A rebuild after the scan: the sockets served at the scan only, nothing posted.
  bool rebuilding = false;
  // Sockets the scheme failed at this scan before its pool was built.
  bool failedAtScan[BadBlockMgr::MAX_SOCKET_NUM] = {};
  // Listed blocks below this get no replacement and no map entry (a boot area).
  uint32_t lockedFrom = 0;
};

// How a scheme fills the spare of its page images.
struct SpareRules {
  bool wideMarks;  // 512 words on a 16-bit part: FE at spare bytes 5 and 21 (else all 0xFF)
  // 1,024 / 2,048 words: the code of the image's first sector at spare byte 8 (null: none).
  void (*largeCode)(const uint8_t* data, uint8_t* code);
  uint8_t maxSpecial;  // highest special_block the large-page spare accepts
};

// The spare of page image `image` (spare at main bytes) by main size and data width,
// then the 16-bit swap when the part is 16 bits wide and the programmer does not swap
// (HWFeatureGet(8) = 0). 256 words: 552 "Under development."; a size it does not
// serve (or a spare too small for it): "m_page_size = %d\n" to the debug output and
// 552 "Not defined spare area."; an unknown special_block on large pages:
// "special_block = %d\n" and 552 "Not a special block.".
void BuildSpare(const BadBlockMgr& s, const XsrPool& p, uint8_t* image, uint32_t pageBytes, uint8_t special,
                uint32_t dataWidth, const SpareRules& r);
// At `line` under `file`, the caller's (null: the running scheme's unit).
void SpareSizeError(const BadBlockMgr& s, uint16_t line, const char* file = nullptr);

// The pool-control blocks the pool must hold besides replacements.
constexpr uint32_t PoolControlBlocks(Version v) { return v == Version::kV2 ? 3 : 6; }

// "RBA area: Number of blocks" as read before BadBlockMgr::Initialize: the maximum
// of listed bad blocks, RBA size - the pool-control blocks; a smaller RBA is 553.
uint32_t BadMaxFromRbaSize(const BadBlockMgr& s, uint32_t rbaSize, Version v);

// Reads "RBA area: Start block" and "RBA area: Number of blocks" (posting
// "m_usRBAStartNo=%d, m_usRBABlkAmount=%d"), then "UBA area: Start block" (posting
// "m_usUBAStartNo=%d"). A second RBA size other than the first sets the maximum again.
void ReadAreaSettings(BadBlockMgr& s, XsrPool& p);

// Selects logical blocks first .. end - 1 in the program and erase maps and commits.
void SelectBlocks(BadBlockMgr& s, uint32_t first, uint32_t end);

// The seven area checks of the XSR schemes, in order (553 with each check's text),
// then D = image blocks - RBA size - UBA start (553 when the image does not reach
// past the UBA start and the RBA size).
void CheckAreas(const BadBlockMgr& s, XsrPool& p);

// The image's blocks D .. D + RBA size - 1, the RBA's place after the data blocks:
// the scheme makes the system blocks' pages itself and gives the replacements no
// image data of their own, so an image holding data there is refused with 553
// (bbm/core/KeptBlocks.h). `taken` is a system block whose image pages the layout
// programs (kNoBlock: none); it is left out of the check.
void ReserveImageCheck(BadBlockMgr& s, const XsrPool& p, uint32_t taken);

// Posts `line`; reports DUT `dut` unless it is already off. True when the host
// answered 0 (stop).
bool FailDut(const BadBlockMgr& s, uint32_t dut, const char* line);

// Marks DUT `dut` unserved: no system blocks, its listed blocks kNoBlock.
void Unserve(BadBlockMgr& s, XsrPool& p, uint32_t dut);

// CalculateReplacementBlks: per DUT, the too-many test ("Reserved block array too
// small, need:%d blocks on DUT%d \n"), then the system blocks and replacements; 552
// "RBA table overflow" when the two allocations meet. True when a report answered 0.
bool CalculateReplacements(BadBlockMgr& s, XsrPool& p);

// The numbered partition settings "Partition N ID", "... Attribute", "... Start",
// "... Length" (N = 1 .. 31), each read as a required setting inside a handler that
// takes the first missing key as the end of the table (the host keeps its record of
// the error). Returns the number of entries wholly read; when the scan ended early it
// posts "Partition info number is %d \n" and, after at least one entry, the last
// entry's line.
uint32_t ScanPartitions(BadBlockMgr& s, uint32_t* id, uint32_t* attribute, uint32_t* start, uint32_t* length);

// BlockNumTranslate of the pool schemes: 40 past `progBlocks` (the scheme's
// NumBlocksProgGet) or past the system blocks; logical D + k is system block k, a
// data block as TranslateData.
void Translate(const BadBlockMgr& s, const XsrPool& p, uint32_t progBlocks, uint32_t log, uint32_t* phys);

// The map test of PCBBufferGenerate: a served DUT listing more than `limit` bad blocks
// gets "Map table is too small for %d blocks on DUT%d \n", is failed (FailDut) and
// unserved. True when the DUT's pages are not to be built; *stop is set when the host
// answered 0.
bool MapTooSmall(BadBlockMgr& s, XsrPool& p, uint32_t dut, uint32_t limit, bool* stop);

// The version 2.2 debug line " m_first_UPCB_blk[%d] = %d m_first_LPCB_blk[%d] = %d\n" of
// every DUT.
void DebugFirstBlocks(const XsrPool& p);

// Logical data block `log` (< D): device block log + UBA start, per DUT its
// replacement where listed; 553 "effective block number exceeds device size" past
// the device.
void TranslateData(const BadBlockMgr& s, const XsrPool& p, uint32_t log, uint32_t* phys);
// System block k of every DUT.
void TranslateSystem(const XsrPool& p, uint32_t k, uint32_t* phys);

}  // namespace xsr
