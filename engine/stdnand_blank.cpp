// Blank check of every page the job will program, on the CPU-driven and the
// state-machine path.
#include <cstring>

#include "engine/block_walk.h"
#include "engine/host_buf.h"
#include "engine/stdnand.h"
#include "frame/LM_Phapi.h"
#include "platform/kernel.h"

using platform::kernel::DebugPrintf;

namespace {

const char kFile[] = "..\\stdnand";

// The window a scheme that disturbs the blank check is asked through for
// page 0 of each block: only which sockets it has data for matters. False
// when the host has no memory.
bool PseudoWindowMake(const HostBuf& mem, ImagePageInfo& w, uint32_t pageBytes) {
  uint8_t* buf = mem.As();
  if (buf == nullptr) return false;
  std::memset(buf, 0xFF, pageBytes * 2);
  std::memset(&w, 0, sizeof(w));
  w.beg_data_p = buf;
  // The window is page 0 alone, the only page asked for: a scheme that looks
  // past it meets the window's end, not foreign memory, and a block the host
  // hands over as one page (a chip-ID block) is asked the way it is programmed.
  w.end_data_p = buf + pageBytes - 1;
  w.num_sectors = 1;
  w.stream_pos = ImagePageInfo::STREAM_POS_NONE;
  return true;
}

// The sockets of one block a scheme that disturbs the blank check has data
// for (page 0 of the pseudo window): false when the block is not checked
// at all; *partial when the other sockets were switched off for it.
bool BlockSocketsSelect(StdNand& e, ImagePageInfo& pw, uint32_t blk, uint32_t blockBytes, bool* partial) {
  *partial = false;
  const uint64_t offset = static_cast<uint64_t>(blk) * blockBytes;
  pw.beg_sector = blk;
  pw.beg_addr = static_cast<uint32_t>(offset);
  pw.beg_addr_hi = static_cast<uint32_t>(offset >> 32);
  BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_SHARED;
  uint8_t* data[StdNand::MAX_SOCKET_NUM] = {nullptr, nullptr, nullptr, nullptr};
  e.m_bb_mgr_p->PageDataGet(blk, 0, mode, data, pw);
  const uint8_t duts = e.CheckDutlife(mode, data);
  if (duts == 0) return false;
  if (duts == 0xFF) return true;
  *partial = true;
  if (e.SetDutsState(duts)) return true;
  e.DutsRestore();
  *partial = false;
  return false;
}

}  // namespace

int StdNand::BlankCheck() {
  OpBegin();
  return OpEnd(BlankCheckRun(), OP_BLANK_FAIL);
}

int StdNand::BlankCheckRun() {
  const int ready = SetUpDoneCheck(AlgorithmTypes::BLANK_CHECK, OP_BLANK_FAIL);
  if (ready != OP_OK) return ready;
  SwitchToDie(0, nullptr);
  int result = CpuPathOnly() ? BlankCheck_Std() : BlankCheck_SM();
  if (result != OP_OK) return result;
  if (m_pOtpInfo != nullptr) {
    result = BlankCheckOTP();
    if (result != OP_OK) return result;
  }
  return ResetDevice() ? OP_BLANK_FAIL : OP_OK;
}

int StdNand::BlankCheck_Std() {
  NANDHardwareAPI& hw = *m_nand_api_p;
  DebugPrintf("StdNand::BlankCheck_Std()\n");
  ImagePageInfo pw;
  const bool disturbed = m_bb_mgr_p->BBMDisturbBlankCheck() != 0;
  HostBuf pseudoMem(m_pProgAPI, disturbed ? m_PageBytes * 2 : 0);
  if (disturbed && !PseudoWindowMake(pseudoMem, pw, m_PageBytes)) {
    Throw(TC_JOB_SETUP, __LINE__, kFile, "No Enough Memory!");
    return OP_BLANK_FAIL;
  }
  const bool pseudo = disturbed;
  const uint32_t count = m_bb_mgr_p->NumBlocksProgGet();
  SwitchToDie(0, nullptr);
  hw.PinSet(m_pinCE, PIN_LEVEL_LOW);
  m_Pending.active = false;

  const uint32_t blockBytes = m_PagesPerBlk * m_PageBytes;
  int result = OP_OK;
  BlockWalk walk(*this, 0, count, BlockWalk::kProgMap);
  while (result == OP_OK && walk.Next(&result)) {
    const uint32_t blk = walk.blk;
    bool selected = false;
    if (pseudo && !BlockSocketsSelect(*this, pw, blk, blockBytes, &selected)) continue;
    uint32_t* dieBlocks = walk.dieBlocks;
    while (result == OP_OK && walk.NextDie()) {
      for (uint32_t k = 0; k < m_PagesPerBlk && result == OP_OK && !m_bRaised; ++k) {
        const uint32_t pageAddr = DeviceAddrCompute(blk, k);
        if (PageReadCmd(blk, dieBlocks, k, pageAddr, false, false)) {
          result = OP_BLANK_FAIL;
          break;
        }
        CmpValueSet(0xFFFF);
        CmpMaskSet(m_DefaultCompMask);
        for (uint32_t w = 0; w < m_PageWords; ++w) {
          const uint16_t mask = hw.GangRead();
          if (mask == 0) continue;
          if (!MisCompare(AlgorithmTypes::BLANK_CHECK, static_cast<uint8_t>(mask), pageAddr + w, 0xFFFF)) {
            result = OP_BLANK_FAIL;
            break;
          }
        }
      }
    }
    if (selected) DutsRestore();
  }
  walk.Finish();
  const int resetFailed = ResetDevice();
  return resetFailed ? OP_BLANK_FAIL : result;
}

int StdNand::BlankCheck_SM() {
  NANDHardwareAPI& hw = *m_nand_api_p;
  DebugPrintf("StdNand::BlankCheck_SM()\n");
  const uint32_t count = m_bb_mgr_p->NumBlocksProgGet();
  ImagePageInfo pw;
  const bool disturbed = m_bb_mgr_p->BBMDisturbBlankCheck() != 0;
  HostBuf pseudoMem(m_pProgAPI, disturbed ? m_PageBytes * 2 : 0);
  if (disturbed && !PseudoWindowMake(pseudoMem, pw, m_PageBytes)) {
    Throw(TC_JOB_SETUP, __LINE__, kFile, "No Enough Memory!");
    return OP_BLANK_FAIL;
  }
  const bool pseudo = disturbed;
  const uint32_t div = m_VerifyLevelDiv != 0 ? m_VerifyLevelDiv : 1;
  const uint32_t pages = m_PagesPerBlk / div;
  if (pages < m_PagesPerBlk) {
    DebugPrintf("StdNand::BlankCheck_SM() - Checking %d device pages per device block\n", static_cast<int>(pages));
  }
  m_Pending.active = false;

  const int resetFailed = ResetDevice();
  const int early = m_pProgAPI->AbortCheck() ? OP_ABORTED : (resetFailed ? OP_BLANK_FAIL : OP_OK);
  if (early != OP_OK) return early;

  auto prepare = [&]() {
    hw.SM_ResetSwitchMask();            // the processor's cycles below need the bus
    hw.PinSet(m_pinCE, PIN_LEVEL_LOW);  // first: the flushing read then reaches the parts
    (void)hw.GangRead();
    hw.SM_Clear();
    hw.SM_SetSwitchMask(2, 1);
    CmpMaskSet(m_DefaultCompMask);
  };
  prepare();
  {
    HostBuf ff(m_pProgAPI, m_PageBytes + 10);
    if (ff.As() == nullptr) {
      Throw(TC_JOB_SETUP, __LINE__, kFile, "No Enough Memory!");
      return OP_BLANK_FAIL;
    }
    std::memset(ff.As(), 0xFF, m_PageBytes + 10);
    hw.CopyData2BRAM(ff.As(), false, m_PageBytes);
  }
  prepare();

  const uint32_t blockBytes = m_PagesPerBlk * m_PageBytes;
  int result = OP_OK;
  BlockWalk walk(*this, 0, count, BlockWalk::kProgMap);
  while (result == OP_OK && walk.Next(&result)) {
    const uint32_t blk = walk.blk;
    bool selected = false;
    if (pseudo && !BlockSocketsSelect(*this, pw, blk, blockBytes, &selected)) continue;
    uint32_t* dieBlocks = walk.dieBlocks;
    while (result == OP_OK && walk.NextDie()) {
      for (uint32_t p = 0; p < pages; ++p) {
        uint32_t addr[5] = {0, 0, 0, 0, 0};
        GenerateDevAddr(dieBlocks, p, addr);
        hw.SM_SetNandAddr(addr, false);
        hw.SM_DataCompareBuff8(m_PageWords, false, true);
        const uint16_t r = hw.SM_VerData_GetResult();
        if (r == 0) continue;
        DebugPrintf("BlankCheck fail, blk %d, page %d\n", static_cast<int>(blk), static_cast<int>(p));
        if (!SmFailReport(AlgorithmTypes::BLANK_CHECK, static_cast<uint8_t>(r & 0xFF), DeviceAddrCompute(blk, p),
                          0xFFFF)) {
          result = OP_BLANK_FAIL;
          break;
        }
      }
    }
    if (selected) DutsRestore();
  }
  walk.Finish();
  hw.SM_ResetSwitchMask();
  const int endFailed = ResetDevice();
  return endFailed ? OP_BLANK_FAIL : result;
}
