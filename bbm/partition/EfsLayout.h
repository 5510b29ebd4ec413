// The boot/code plus relocated file-system layout of the EFS schemes: image
// blocks 0 ... boot size - 1 skip-programmed from block 0, image blocks from
// the image FS start skip-programmed from the device FS start on. The blocks
// between the boot data and the device FS start are padding that absorbs the
// boot area's bad blocks. The schemes differ in their socket checks and in
// what the image blocks between the two areas get.
#pragma once
#include <cstdint>

#include "bbm/BadBlockMgr.h"

namespace efs {

// The members of the layout, by the family's names.
struct EfsMembers {
  uint32_t m_dwEfsImageStart = 1023;
  uint32_t m_dwEfsDeviceStart = 1023;
  uint32_t m_dwBootCodeSize = 900;
  uint32_t m_dwEfsPadding = 0;
  const char* m_pszDeviceStartKey = "EFS: Device Start block";
  const char* m_pszImageStartKey = "EFS: Image Start block";
  const char* m_pszBootCodeSizeKey = "EFS: Boot/Code Partition Size";
  uint32_t* m_dwBlockMap[BadBlockMgr::MAX_SOCKET_NUM]{};
};

// What the image blocks boot size ... image FS start - 1 get.
enum class Gap : uint8_t {
  kNone,     // no block
  kPadding,  // the boot area's counter goes on below the device FS start; above it, no block
};

// Initialize after BadBlockMgr::Initialize: the three settings (a missing
// one keeps its preset), 553 when the image FS start lies above the device
// FS start or the boot area above the device FS start (the padding would
// wrap), an image holding data in the blocks between the two areas (they
// have no place on the part), the padding, the maps (545), and those image
// blocks deselected and committed.
void SetUp(BadBlockMgr& s, EfsMembers& m);
// The destructor's part: the maps back to the host.
void Release(BadBlockMgr& s, EfsMembers& m);

// phys[i] = DUT i's map entry; an image block between the two areas without
// a block takes the block of image block FS start - 1, as the hosts expect.
void Translate(const BadBlockMgr& s, const EfsMembers& m, uint32_t log, uint32_t* phys);

// DUT `dut`'s listed bad blocks at or below `blk`.
uint32_t BadAtOrBelow(const BadBlockMgr& s, uint32_t dut, uint32_t blk);

// The padding check of the family: more bad blocks at or below the device
// FS start than the padding fails DUT `dut` with its line. Returns whether
// it failed; `stop` is set when the host answered 0.
bool PaddingCheck(const BadBlockMgr& s, const EfsMembers& m, uint32_t dut, bool& stop);

// Rebuilds every DUT's map: the boot area from block 0, the gap as `gap`
// says, the file-system area from the device FS start, up to the scheme's
// programmed block count. An active socket on which a block selected for
// programming would land past the device fails alone; unselected blocks
// past it get no block. Returns true when the host answered 0.
bool MapBlocks(BadBlockMgr& s, EfsMembers& m, Gap gap);

}  // namespace efs
