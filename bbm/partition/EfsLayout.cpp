#include "bbm/partition/EfsLayout.h"

#include <algorithm>

#include "bbm/core/KeptBlocks.h"
#include "bbm/core/SkipRule.h"
#include "bbm/partition/MpfCore.h"
#include "frame/LM_Phapi.h"

namespace efs {

namespace {
constexpr const char* kFile = BBM_SRC_FILE("EfsLayout");  // host errors raised here name this file

mpf::PartitionView Maps(EfsMembers& m) {
  mpf::PartitionView v{0, nullptr, nullptr, nullptr, nullptr, {}, m.m_dwBlockMap, 0};
  return v;
}

// The k-th good block of the DUT counted from `start`, or kNoBlock past the device.
uint32_t Nth(const BadBlockMgr& s, uint32_t dut, uint64_t k, uint32_t start) {
  if (uint64_t{start} + k >= s.m_dev_blocks) return BadBlockMgr::kNoBlock;
  const uint64_t p =
      bbmcore::SkipWalk(s.m_bad_blk_list_p[dut], s.m_bad_blk_cnt[dut], static_cast<uint32_t>(start + k), start);
  return p < s.m_dev_blocks ? static_cast<uint32_t>(p) : BadBlockMgr::kNoBlock;
}

}  // namespace

void SetUp(BadBlockMgr& s, EfsMembers& m) {
  s.m_flashapi_p->SFValueGet(m.m_pszDeviceStartKey, &m.m_dwEfsDeviceStart);
  s.m_flashapi_p->SFValueGet(m.m_pszImageStartKey, &m.m_dwEfsImageStart);
  s.m_flashapi_p->SFValueGet(m.m_pszBootCodeSizeKey, &m.m_dwBootCodeSize);
  if (m.m_dwEfsImageStart > m.m_dwEfsDeviceStart) {
    s.ErrorF(kFile, TC_JOB_SETUP, __LINE__, "Device FS start is less than the Image FS start.");
    return;
  }
  if (m.m_dwBootCodeSize > m.m_dwEfsDeviceStart) {
    s.ErrorF(kFile, TC_JOB_SETUP, __LINE__, "Device FS start is less than the Boot/Code Partition Size.");
    return;
  }
  m.m_dwEfsPadding = m.m_dwEfsDeviceStart - m.m_dwBootCodeSize;
  // The file system's image blocks go to the device from its FS start block:
  // a selected one past the device's end has no block on any part, however
  // good, so the layout is refused before the program map changes.
  const uint32_t blocks = std::min(s.NumBlocksProgGet(), s.m_dev_blocks);
  const uint32_t fsFirst = std::min(std::max(m.m_dwBootCodeSize, m.m_dwEfsImageStart), blocks);
  const uint64_t room = m.m_dwEfsDeviceStart < s.m_dev_blocks ? s.m_dev_blocks - m.m_dwEfsDeviceStart : 0;
  for (uint64_t k = fsFirst + room; k < blocks; ++k) {
    if (!s.m_flashapi_p->SectorSelectedGet(SECTOR_MAP_PROG, static_cast<uint32_t>(k))) continue;
    s.ErrorF(kFile, TC_JOB_SETUP, __LINE__,
             "The file system's image blocks %u .. %u do not fit the device from its FS start block %u: block %u has "
             "no place",
             static_cast<unsigned>(fsFirst), static_cast<unsigned>(blocks - 1),
             static_cast<unsigned>(m.m_dwEfsDeviceStart), static_cast<unsigned>(k));
    return;
  }
  // The image blocks between the boot/code area and the file system have no
  // place on the part: a job whose image holds data there would lose it.
  bbmcore::KeptAreaImageCheck(s, {m.m_dwBootCodeSize, m.m_dwEfsImageStart, "boot/code padding"});
  mpf::AllocMaps(s, Maps(m));
  // The host applies committed changes only.
  const uint32_t end = std::min(m.m_dwEfsImageStart, s.m_dev_blocks);
  for (uint32_t b = m.m_dwBootCodeSize; b < end; ++b) s.m_flashapi_p->SectorSelectSet(SECTOR_MAP_PROG, b, 0);
  s.m_flashapi_p->SectorMapCommit();
}

void Release(BadBlockMgr& s, EfsMembers& m) { mpf::FreeMaps(s, Maps(m)); }

void Translate(const BadBlockMgr& s, const EfsMembers& m, uint32_t log, uint32_t* phys) {
  const uint32_t fallback = m.m_dwEfsImageStart - 1;
  for (uint32_t i = 0; i < BadBlockMgr::MAX_SOCKET_NUM; ++i) {
    const uint32_t* map = m.m_dwBlockMap[i];
    phys[i] = map != nullptr && log < s.m_dev_blocks ? map[log] : BadBlockMgr::kNoBlock;
    // Only the gap borrows a block; a file-system block without one has none.
    if (phys[i] == BadBlockMgr::kNoBlock && map != nullptr && log < m.m_dwEfsImageStart && m.m_dwEfsImageStart != 0 &&
        fallback < s.m_dev_blocks) {
      phys[i] = map[fallback];
    }
  }
}

uint32_t BadAtOrBelow(const BadBlockMgr& s, uint32_t dut, uint32_t blk) {
  uint32_t n = 0;
  for (const BadBlockMgr::BadBlkTable& e : s.BadList(dut)) {
    if (e.bad_blk <= blk) ++n;
  }
  return n;
}

bool PaddingCheck(const BadBlockMgr& s, const EfsMembers& m, uint32_t dut, bool& stop) {
  if (BadAtOrBelow(s, dut, m.m_dwEfsDeviceStart) <= m.m_dwEfsPadding) return false;
  if (s.FailSocket(dut, 0,
                   "There are too many bad blocks before the FS start on the device need:%d blocks of padding on "
                   "DUT%d \n",
                   static_cast<int>(m.m_dwEfsPadding), static_cast<int>(BadBlockMgr::SocketNumChange(dut + 1))) == 0) {
    stop = true;
  }
  return true;
}

bool MapBlocks(BadBlockMgr& s, EfsMembers& m, Gap gap) {
  const uint32_t blocks = std::min(s.NumBlocksProgGet(), s.m_dev_blocks);
  const uint32_t boot = std::min(m.m_dwBootCodeSize, blocks);
  const uint32_t fsFirst = std::min(std::max(m.m_dwBootCodeSize, m.m_dwEfsImageStart), blocks);
  const uint16_t active = ::ActiveDUTMaskGet();
  bool stop = false;
  for (uint32_t i = 0; i < BadBlockMgr::MAX_SOCKET_NUM; ++i) {
    uint32_t* map = m.m_dwBlockMap[i];
    if (map == nullptr) continue;
    for (uint32_t k = 0; k < boot; ++k) map[k] = Nth(s, i, k, 0);
    for (uint32_t k = boot; k < fsFirst; ++k) {
      const uint32_t p = gap == Gap::kPadding ? Nth(s, i, k, 0) : BadBlockMgr::kNoBlock;
      map[k] = p < m.m_dwEfsDeviceStart ? p : BadBlockMgr::kNoBlock;
    }
    bool past = false;
    for (uint32_t k = fsFirst; k < blocks; ++k) {
      map[k] = Nth(s, i, k - fsFirst, m.m_dwEfsDeviceStart);
      if (map[k] == BadBlockMgr::kNoBlock && s.m_flashapi_p->SectorSelectedGet(SECTOR_MAP_PROG, k)) past = true;
    }
    for (uint32_t k = blocks; k < s.m_dev_blocks; ++k) map[k] = BadBlockMgr::kNoBlock;
    if (past && (active & (1u << i)) != 0 &&
        s.FailSocket(i, 0, "There are too many bad blocks after the FS start on DUT%d \n",
                     static_cast<int>(BadBlockMgr::SocketNumChange(i + 1))) == 0) {
      stop = true;
    }
  }
  return stop;
}

}  // namespace efs
