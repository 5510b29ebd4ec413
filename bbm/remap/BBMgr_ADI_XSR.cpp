/*
 * Runs the inherited pool scheme for devices whose first eight blocks belong to boot code.
 * Initialize reads the area settings, checks that boot area, data and RBA fit together, and
 * selects the blocks to program. After the scan, BadBlocksReadNotify fails sockets whose bad
 * blocks exceed the limits and, unless told to stop, goes on to the buffer generation.
 * BlockNumTranslate relies on both steps: it skips within the boot area and uses m_pool for system
 * and data blocks.
 */
#include "bbm/remap/BBMgr_ADI_XSR.h"

#include <cstdio>

#include "bbm/codec/ReservedAreaEcc.h"
#include "bbm/core/ReservePool.h"
#include "platform/kernel.h"

using namespace xsr;

namespace {

constexpr uint32_t kBootBlocks = 8;

}  // namespace

const PiaVariant BBMgr_ADI_XSR::kAdiVariant = [] {
  PiaVariant v{};
  v.unitFile = BBM_SRC_FILE("BBMgr_ADI_XSR");
  v.version = Version::kV22;
  v.partitionVersion = 0x00010000;
  v.lockedPartner = 5;  // LPCB#2
  v.lockedFrom = kBootBlocks;
  v.countAllRead = true;
  v.emptyMapSectors = true;
  v.readSystemBlocks = true;
  v.partiOnZeros = false;
  v.lockedMapHeader = kMapHeader;
  v.wordCodes = false;
  v.debugLines = false;
  v.spare.wideMarks = true;
  v.spare.largeCode = ReservedAreaEcc::AdiXsrGetECC;
  v.spare.maxSpecial = 0xFF;
  return v;
}();

void BBMgr_ADI_XSR::GetECC(const uint8_t* data, uint8_t* code) { ReservedAreaEcc::AdiXsrGetECC(data, code); }

int BBMgr_ADI_XSR::Initialize() {
  platform::kernel::DebugPrintf("BBMgr_ADI_XSR::Initialize\n");
  InitializePartInfo();
  m_pool.lockedFrom = kBootBlocks;
  if (InitializePool() != 0) return 1;
  AllocatePages();

  SFValueGetPrivate(m_spec_func_RBA_start, &m_pool.rbaStart, __LINE__, UnitFile());
  SFValueGetPrivate(m_spec_func_RBA_size, &m_pool.rbaSize, __LINE__, UnitFile());
  SFValueGetPrivate("BootCode SizeBlock", &m_dwBootLoaderBlks, __LINE__, UnitFile());
  EventLogF("m_usRBAStartNo=%d, m_usRBABlkAmount=%d m_dwBootLoaderBlks = %d", m_pool.rbaStart, m_pool.rbaSize,
            m_dwBootLoaderBlks);
  EventLogF("m_UnlockedAreaStartBlk=%d", m_pool.unlockedStart);

  // Summed in 64 bits, so large settings cannot wrap to a small end and pass the checks below.
  const uint64_t rbaEnd = uint64_t{m_pool.rbaStart} + m_pool.rbaSize;
  if (m_pool.rbaSize != m_first_rba_size) ErrorF(TC_JOB_SETUP, __LINE__, "RBA block number does not match");
  if (m_img_blocks > m_dev_blocks) ErrorF(TC_JOB_SETUP, __LINE__, "Image blks exceed device blks");
  if (rbaEnd > m_dev_blocks) ErrorF(TC_JOB_SETUP, __LINE__, "RBA area exceeds device size.");
  // Translation counts the system blocks from RBA start, the pages from D: the two
  // agree only for an RBA at the device end and an image covering the device.
  if (rbaEnd != m_dev_blocks) ErrorF(TC_JOB_SETUP, __LINE__, "RBA area is not at the end of the device");
  if (m_img_blocks != m_dev_blocks) ErrorF(TC_JOB_SETUP, __LINE__, "Image blks do not cover the device");
  if (m_pool.unlockedStart < kBootBlocks)
    ErrorF(TC_JOB_SETUP, __LINE__, "Start of second partition is below UBA start");
  if (m_pool.unlockedStart >= m_pool.rbaStart)
    ErrorF(TC_JOB_SETUP, __LINE__, "Start of second partition overlaps with RBA area");
  // At least one of the eight blocks stays as padding, which also keeps kBootBlocks -
  // m_dwBootLoaderBlks from wrapping in BadBlocksReadNotify.
  if (m_dwBootLoaderBlks >= kBootBlocks) ErrorF(TC_JOB_SETUP, __LINE__, "bootloader block size overlaps with XSR area");
  // With the RBA at the end this equals its start: 1,024 image blocks less an RBA of 24 give
  // 1,000.
  m_pool.dataBlocks = m_img_blocks - m_pool.rbaSize;
  // Every system page is made here: no image block past the data blocks is used.
  ReserveImageCheck(*this, m_pool, bbmcore::kNoBlock);
  for (bool& s : m_pool.served) s = true;

  // Only the loader's blocks, the data blocks and the six system blocks stay selected. With a
  // loader of 5, blocks 5 to 7 are switched off; the RBA past its sixth logical block is off as
  // well.
  for (uint32_t b = m_dwBootLoaderBlks; b < kBootBlocks; ++b) m_flashapi_p->SectorSelectSet(SECTOR_MAP_PROG, b, 0);
  for (uint32_t b = m_pool.rbaStart; b < m_pool.rbaStart + 6; ++b) m_flashapi_p->SectorSelectSet(SECTOR_MAP_PROG, b, 1);
  for (uint32_t b = m_pool.rbaStart + 6; b < m_dev_blocks; ++b) m_flashapi_p->SectorSelectSet(SECTOR_MAP_PROG, b, 0);
  m_flashapi_p->SectorMapCommit();
  return 0;
}

bool BBMgr_ADI_XSR::BadBlocksReadNotify() {
  platform::kernel::DebugPrintf("BBMgr_ADI_XSR::Initialize\n");
  if (BadBlockMgr::BadBlocksReadNotify()) return true;
  bool stop = false;
  for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) {
    m_pool.failedAtScan[i] = false;
    char line[128];
    line[0] = '\0';
    const uint32_t listed = m_bad_blk_cnt[i];
    if (listed > m_blk_bad_max) {
      std::snprintf(line, sizeof(line), "Found too many bad blocks: %u, on DUT%u, max allowed is %u \n", listed, 4 - i,
                    m_blk_bad_max);
    } else {
      uint32_t boot = 0;
      for (const BadBlkTable& e : BadList(i))
        if (e.bad_blk < kBootBlocks) ++boot;
      // The padding is what the loader leaves free. With 5 loader blocks, 3 bad ones still let
      // logical 0 to 4 end at block 7 or below; a fourth could push them past the boot area.
      if (boot > kBootBlocks - m_dwBootLoaderBlks)
        std::snprintf(line, sizeof(line),
                      "There are too many bad blocks in BootLoader Area on the device need:%u blocks of padding on "
                      "DUT%u \n",
                      boot, 4 - i);
    }
    // The text doubles as the failure flag: a socket without one passed both tests.
    if (line[0] == '\0') continue;
    m_pool.failedAtScan[i] = true;
    // The loop goes on after a failure, so the remaining sockets are judged too before the stop
    // takes effect.
    stop |= FailDut(*this, i, line);
  }
  if (stop) return true;
  return PCBBufferGenerate();
}

void BBMgr_ADI_XSR::BlockNumTranslate(uint32_t log, uint32_t* phys) {
  if (log > NumBlocksProgGet()) ErrorF(TC_ADDR_RANGE, __LINE__, nullptr);
  if (log < kBootBlocks) {
    for (uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) {
      const uint64_t p = SkipTranslate(i, log, 0);
      // An unserved socket or a result past the device gives kNoBlock, so the narrowing cast only
      // sees values below m_dev_blocks.
      phys[i] = m_pool.served[i] && p < m_dev_blocks ? static_cast<uint32_t>(p) : bbmcore::kNoBlock;
    }
    return;
  }
  if (log >= m_pool.rbaStart) {
    const uint32_t k = log - m_pool.rbaStart;
    // System blocks count from 0 at rbaStart: with rbaStart 1,000, logical 1,000 to 1,005 are
    // accepted.
    if (k >= 6) ErrorF(TC_ADDR_RANGE, __LINE__, nullptr);
    TranslateSystem(m_pool, k, phys);
    return;
  }
  TranslateData(*this, m_pool, log, phys);
}

BBM_REGISTER_CLASS(172, "BBMgr_ADI_XSR", BBMgr_ADI_XSR)
