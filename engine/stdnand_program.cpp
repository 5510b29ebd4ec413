// Program path: the CPU-driven and state-machine programs of a host window,
// the program-status checks shared by every path, and the one-socket page
// program used by marking and filling.
#include <cstring>

#include "engine/block_walk.h"
#include "engine/stdnand.h"
#include "frame/LM_Phapi.h"
#include "platform/cpu.h"
#include "platform/kernel.h"

using platform::kernel::DebugPrintf;

namespace {

const char kFile[] = "..\\stdnand";

constexpr uint32_t kFillBadBlockWithZeroId = 1;
constexpr uint32_t kMarkBadBlockSchemeId = 88;

}  // namespace

// ---------------------------------------------------------------------------
// Program

int StdNand::Program(ImagePageInfo& window) {
  OpBegin();
  return OpEnd(ProgramRun(window), OP_PROGRAM_FAIL);
}

int StdNand::ProgramRun(ImagePageInfo& window) {
  const int ready = SetUpDoneCheck(AlgorithmTypes::PROGRAM, OP_PROGRAM_FAIL);
  if (ready != OP_OK) return ready;
  SwitchToDie(0, nullptr);
  const bool newParts = (m_FirstOpFlags & 1) != 0;
  if (newParts) m_bProgVerifiedInterleaved = true;  // until a pass of this set shows otherwise
  // A stop leaves the new-parts work to the next Program, as a failed pre-program does.
  if (newParts && m_MarkBadResult == 0 && WriteNewBadBlocks() != OP_OK) return OP_PROGRAM_FAIL;
  if (ResetDevice()) return OP_PROGRAM_FAIL;
  m_nand_api_p->PinSet(m_pinCE, PIN_LEVEL_LOW);

  if (newParts) {
    uint32_t fill = 0;
    m_pProgAPI->SFValueGet("Fill bad block with zero", &fill);
    if (m_bb_mgr_p->FillBadBlocksWithZeros() == 1) fill = kFillBadBlockWithZeroId;
    if (fill == kFillBadBlockWithZeroId) FillBadBlock();
    uint32_t type = m_BBHandlingType;
    m_pProgAPI->SFValueGet(m_pszBBMSettingName ? m_pszBBMSettingName : "Bad block handling type", &type);
    if (type == kMarkBadBlockSchemeId) MarkBadBlock();
    const int pre = PreProgVeriBlocks();
    if (pre != 0) return pre;  // the new-parts work runs again on the next Program
  }

  int result;
  bool compared = false;  // every page compared right after it was programmed
  if (CpuPathOnly()) {
    result = Program_Std(window);
  } else if (IsSupported(AlgorithmTypes::ALG_SUPPORT_RUSHGATE, nullptr) &&
             window.xfer_mode == ImagePageInfo::XFER_MODE_STREAM) {
    result = PV_RG(window, AlgorithmTypes::PROGRAM);
  } else {
    result = Program_SM(window);
    compared = m_bVerifyAfterProg;
  }
  // A pass that stopped early compared only part of the parts.
  if (result != OP_OK || !compared) m_bProgVerifiedInterleaved = false;

  if (result == OP_OK) {
    if (m_pOtpInfo != nullptr) result = ProgramOTP(window);
    if (result == OP_OK && ResetDevice()) result = OP_PROGRAM_FAIL;
  }
  m_FirstOpFlags = static_cast<uint8_t>(m_FirstOpFlags & ~1u);
  return result;
}

int StdNand::Program_Std(ImagePageInfo& window) {
  const uint32_t first = window.beg_sector;
  const uint32_t count = window.num_sectors;
  DebugPrintf("StdNand::Program() blk %d to %d (same as paging end block)\n", static_cast<int>(first),
              static_cast<int>(first + count - 1));
  uint32_t end = m_bb_mgr_p->NumBlocksProgGet();
  if (first + count < end) end = first + count;

  m_Pending.active = false;
  m_bSmInterleavedVerify = false;
  int result = OP_OK;
  if (ResetDevice()) {
    result = OP_PROGRAM_FAIL;
  } else {
    m_nand_api_p->PinSet(m_pinCE, PIN_LEVEL_LOW);
    m_bImageMarksChecked = false;
    BlockWalk walk(*this, first, end, BlockWalk::kProgMap | BlockWalk::kAbortFirst);
    while (result == OP_OK && walk.Next(&result)) {
      SetChipECC(QueryExpOnChipECCState(static_cast<int>(walk.blk)));
      while (result == OP_OK && walk.NextDie()) {
        if (ProgramBlock_Std(window, walk.blk, walk.dieBlocks) != OP_OK) result = OP_PROGRAM_FAIL;
      }
    }
    // The last page's status is read on the sockets that programmed it.
    if (result == OP_OK) {
      result = PendingStatusCheck();
    } else if (result == OP_ABORTED && m_Pending.active) {
      // The last page is still being programmed: the reset must not cut it.
      ProgStatusCheck();
    } else if (m_Pending.active) {
      // The pass already fails: the page only has to finish before the reset.
      BusyWait(static_cast<int>(m_pDevParms->program_poll_count), AlgorithmTypes::PROGRAM, 0, false);
      m_Pending.active = false;
    }
    walk.Finish();
  }
  if (ResetDevice()) result = OP_PROGRAM_FAIL;
  if (result == OP_OK) m_bImageMarksChecked = true;
  return result;
}

int StdNand::Program_SM(ImagePageInfo& window) {
  const uint32_t first = window.beg_sector;
  const uint32_t count = window.num_sectors;
  uint32_t end = m_bb_mgr_p->NumBlocksProgGet();
  if (first + count < end) end = first + count;
  DebugPrintf("StdNand::Program_SM() blk %d to %d (paging end block is %d)\n", static_cast<int>(first),
              static_cast<int>(end - 1), static_cast<int>(first + count - 1));
  if (first >= end) return OP_OK;

  m_Pending.active = false;
  int result = OP_OK;
  const int resetFailed = ResetDevice();
  m_nand_api_p->PinSet(m_pinCE, PIN_LEVEL_LOW);
  if (m_pProgAPI->AbortCheck()) {
    result = OP_ABORTED;
  } else if (resetFailed) {
    result = OP_PROGRAM_FAIL;
  }
  (void)m_nand_api_p->GangRead();
  m_nand_api_p->SM_Clear();
  m_bSmInterleavedVerify = m_bVerifyAfterProg;
  if (m_bSmInterleavedVerify) InterleavedChargesSave();
  m_nand_api_p->SM_SetInterleavedVerify(m_bSmInterleavedVerify);
  CmpMaskSet(m_DefaultCompMask);

  BlockWalk walk(*this, first, end, BlockWalk::kProgMap | BlockWalk::kAbortFirst);
  while (result == OP_OK && walk.Next(&result)) {
    m_nand_api_p->SM_ResetSwitchMask();
    SetChipECC(QueryExpOnChipECCState(static_cast<int>(walk.blk)));
    while (result == OP_OK && walk.NextDie()) {
      if (ProgramBlock_SM(window, walk.blk, walk.dieBlocks) != OP_OK) result = OP_PROGRAM_FAIL;
    }
  }
  m_nand_api_p->SM_ResetSwitchMask();
  m_nand_api_p->SM_SetInterleavedVerify(false);
  m_bSmInterleavedVerify = false;
  // A stop on the compare of the last page is a failed program too: the
  // report's kind (VERIFY) tells the host why.
  if (result == OP_OK && PendingStatusCheck() != OP_OK) result = OP_PROGRAM_FAIL;
  walk.Finish();
  if (ResetDevice()) result = OP_PROGRAM_FAIL;
  return result;
}

// ---------------------------------------------------------------------------
// Per-block programs

bool StdNand::PageSkippedAsFree(uint32_t blk, uint32_t page) const {
  if (blk >= m_ImgBlocks) return false;  // the tables cover image blocks only
  if (m_bSkipFreePages) {
    if (m_pPageFreeStatus == nullptr) return false;
    const uint32_t bit = blk * m_PagesPerBlk + page;
    return (m_pPageFreeStatus[bit >> 3] >> (bit & 7)) & 1;
  }
  if (m_bSkipLastFreeSpace) {
    return m_pBlockLastFreeSpaceBgnPage != nullptr && page >= m_pBlockLastFreeSpaceBgnPage[blk];
  }
  return false;
}

void StdNand::ImageMarkCheck(uint32_t words, uint8_t** data, DATA_MODE_E mode, uint32_t blk, uint32_t page) {
  if (!m_bCheckBBMarkInData || m_bImageMarksChecked) return;
  const int n = GetBBMarkPages(static_cast<int>(blk));
  bool markPage = false;
  for (int i = 0; i < n && !markPage; ++i) {
    markPage = GetRealBBMarkPage(static_cast<int>(blk), i) == static_cast<int>(page);
  }
  if (!markPage) return;
  const BadBlockMgr::SpecialBBmark* codes = nullptr;
  if (m_bb_mgr_p->HasSpecialBBmark()) {
    codes = m_bb_mgr_p->GetSpecialBBmark();
  } else if (m_DataWidth == 16 && m_MainWords < 1024) {
    codes = default_BBmark_16bitsmallpage;
  }
  CheckImageBadBlkmark(words, data, mode, blk, page, codes);
}

uint8_t StdNand::ProgPageFetch(ImagePageInfo& window, uint32_t blk, uint32_t page, uint32_t* len, DATA_MODE_E* mode,
                               uint8_t** data) {
  if (PageSkippedAsFree(blk, page)) {
    // The state machine compares only the pages it programs: a part that
    // holds something else there is for the separate verify to find.
    if (m_bSmInterleavedVerify) m_bProgVerifiedInterleaved = false;
    return 0;
  }
  const uint8_t duts = PageDataFetch(window, blk, page, len, mode, data);
  if (duts != 0) ImageMarkCheck(*len, data, *mode, blk, page);
  return m_bRaised ? 0 : duts;
}

void StdNand::PageDataWrite(DATA_MODE_E mode, uint8_t* const* data, uint32_t words) {
  if (mode == BadBlockMgr::DATA_MODE_SHARED) {
    PageProgramGang(data[0], words);
    return;
  }
  // Per socket: every DUT takes its own element in the same cycle. A DUT
  // without data is switched off for the page; it gets the erased value.
  const bool x16 = m_DataWidth == 16;
  uint16_t v[MAX_SOCKET_NUM];
  for (uint32_t k = 0; k < words; ++k) {
    for (unsigned i = 0; i < MAX_SOCKET_NUM; ++i) {
      const uint8_t* p = data[i];
      if (p == nullptr) {
        v[i] = x16 ? 0xFFFF : 0xFF;
      } else {
        v[i] = x16 ? static_cast<uint16_t>(p[2 * k] << 8 | p[2 * k + 1]) : p[k];
      }
    }
    m_nand_api_p->DataWriteSet(v);
  }
}

int StdNand::ProgramBlock_Std(ImagePageInfo& window, uint32_t logBlock, uint32_t* phys) {
  CheckBlockFreePages(window, logBlock);
  const uint32_t r2 = m_pDevParms->reserved2;
  int result = OP_OK;
  for (uint32_t p = 0; p < m_PagesPerBlk && result == OP_OK && !m_bRaised; ++p) {
    uint32_t len = 0;
    DATA_MODE_E mode;
    uint8_t* data[MAX_SOCKET_NUM];
    const uint8_t duts = ProgPageFetch(window, logBlock, p, &len, &mode, data);
    if (duts == 0) continue;

    // The previous page's status is read while every socket that programmed
    // it is still switched on.
    result = GetProgResult(logBlock, phys, p);
    if (result != OP_OK) break;
    const bool partial = duts != 0xFF;
    if (partial) SetDutsState(duts);

    if (BlkAddSet(nandcmd::kProgram, false, logBlock, phys, p, m_pDevParms->program_poll_count, false)) {
      result = OP_NOT_SUPPORTED;
    } else {
      PageDataWrite(mode, data, len);
      m_nand_api_p->CmdWrite(nandcmd::kProgramConfirm);
      Spin(10);
      ProgPendingSet(logBlock, p, false, duts);
      if (r2 & DevOpt::R2_STATUS_EACH_PAGE) result = GetProgResult(logBlock, phys, p);
    }
    if (partial) DutsRestore();
  }
  return result;
}

int StdNand::ProgramBlock_SM(ImagePageInfo& window, uint32_t logBlock, uint32_t* phys) {
  NANDHardwareAPI& hw = *m_nand_api_p;
  CheckBlockFreePages(window, logBlock);
  if (m_bSmInterleavedVerify) VerifyAllowancesLoad(logBlock, true);
  hw.SM_SetSwitchMask(2, 1);
  bool second = false;
  int result = OP_OK;
  for (uint32_t p = 0; p < m_PagesPerBlk && result == OP_OK && !m_bRaised; ++p) {
    uint32_t len = 0;
    DATA_MODE_E mode;
    uint8_t* data[MAX_SOCKET_NUM];
    const uint8_t duts = ProgPageFetch(window, logBlock, p, &len, &mode, data);
    if (duts == 0) continue;

    const bool shared = mode == BadBlockMgr::DATA_MODE_SHARED;
    uint32_t addr[5] = {0, 0, 0, 0, 0};
    GenerateDevAddr(phys, p, addr);
    hw.SM_SetNandAddr(addr, second);
    if (shared) hw.CopyData2BRAM(data[0], second, len * m_DataWidth / 8);
    // Waits for the state machine's previous page (and its compare).
    result = GetProgResult(logBlock, phys, p);
    if (result != OP_OK) break;
    const bool partial = duts != 0xFF;
    if (partial) SetDutsState(duts);

    if (shared) {
      hw.SM_DataWriteBuff8(len, second);  // shared data goes to every socket: never partial
      ProgPendingSet(logBlock, p, true);
    } else {
      hw.SM_ResetSwitchMask();
      result = SocketPageProgram(logBlock, phys, p, data, len);
      if (result == OP_OK && m_bSmInterleavedVerify) {
        // The state machine did not see this page: compare it here.
        const uint32_t x = QueryExpOnChipECCState(static_cast<int>(logBlock)) ? m_SpareWords : 0;
        result = PageReadCompare(logBlock, phys, p, mode, data, len > x ? len - x : 0);
      }
      hw.SM_SetSwitchMask(2, 1);
    }
    second = !second;
    if (partial) DutsRestore();
  }
  if (result == OP_OK) result = GetProgResult(logBlock, phys, m_PagesPerBlk);
  hw.SM_ResetSwitchMask();
  return result;
}

// ---------------------------------------------------------------------------
// Status checks

uint16_t StdNand::ProgStatusPoll(bool issueStatusCmd, uint8_t duts) {
  NANDHardwareAPI& hw = *m_nand_api_p;
  StatusCompareLoad();
  if (issueStatusCmd) hw.CmdWrite(nandcmd::kStatus);
  const bool resend = (m_pDevParms->reserved4 & DevOpt::R4_RESEND_STATUS_CMD) != 0;
  const uint32_t polls = m_pDevParms->program_poll_count;
  uint16_t mask = 0;
  for (uint32_t i = 0; i < polls; ++i) {
    mask = hw.GangRead();
    if (duts != 0xFF) mask = static_cast<uint16_t>(mask & duts);
    if (mask == 0) return 0;
    if (resend) hw.CmdWrite(nandcmd::kStatus);
    Spin(10);
  }
  return mask;
}

int StdNand::SocketPageProgram(uint32_t blk, uint32_t* phys, uint32_t page, uint8_t* const* data, uint32_t len) {
  if (BlkAddSet(nandcmd::kProgram, false, blk, phys, page, m_pDevParms->program_poll_count, false))
    return OP_NOT_SUPPORTED;
  PageDataWrite(BadBlockMgr::DATA_MODE_PER_SOCKET, data, len);
  m_nand_api_p->CmdWrite(nandcmd::kProgramConfirm);
  Spin(10);
  // Ready alone would pass a page whose program failed: read the status.
  const uint16_t mask = ProgStatusPoll(true);
  return mask != 0 ? ProgStatusFail(mask, blk, page) : OP_OK;
}

int StdNand::DutProgStatusCheck(uint32_t blk, uint32_t page) {
  const uint16_t mask = ProgStatusPoll(true);
  if (mask == 0) return OP_OK;
  const uint16_t expect = StatusPassValue();
  const int goOn =
      MisCompare(AlgorithmTypes::PROGRAM, static_cast<uint8_t>(mask & 0xFF), DeviceAddrCompute(blk, page), expect);
  return goOn ? OP_OK : OP_PROGRAM_FAIL;
}

int StdNand::ProgStatusFail(uint16_t mask, uint32_t blk, uint32_t page, bool smMask) {
  if (m_Pending.active) {
    blk = m_Pending.blk;
    page = m_Pending.page;
  }
  m_Pending.active = false;
  // The reset that follows a failed status clears the compare results of
  // the page on every socket: the separate verify must judge this pass.
  if (m_bSmInterleavedVerify) m_bProgVerifiedInterleaved = false;
  DebugPrintf("Program fail, log_blk %d, page %d\n", static_cast<int>(blk), static_cast<int>(page));
  const uint16_t expect = StatusPassValue();
  const uint8_t duts = static_cast<uint8_t>(mask);
  const uint32_t addr = DeviceAddrCompute(blk, page);
  const int goOn = smMask ? SmFailReport(AlgorithmTypes::PROGRAM, duts, addr, expect)
                          : MisCompare(AlgorithmTypes::PROGRAM, duts, addr, expect);
  return goOn ? OP_OK : OP_PROGRAM_FAIL;
}

int StdNand::GetProgResult(uint32_t logBlock, uint32_t* phys, uint32_t page) {
  (void)phys;
  // Loaded before every page start too: the state machine judges the
  // status of the page it programs by these registers.
  StatusCompareLoad();
  // Nothing programmed since the last check: no status to read.
  if (!m_Pending.active) return OP_OK;
  uint16_t mask;
  // A page the processor programmed is polled by the processor, whatever
  // the path: the state machine knows nothing of it.
  if (!m_Pending.sm) {
    if (m_uSdelayBusyPoll != 0) Spin(10 * m_uSdelayBusyPoll);
    mask = ProgStatusPoll(true, m_Pending.duts);
  } else {
    mask = m_nand_api_p->SM_ProgData_GetResult();
    if (mask == 0 && m_bSmInterleavedVerify) return CollectInterleavedCompare(logBlock, page);
  }
  if (mask == 0) {
    m_Pending.active = false;
    return OP_OK;
  }
  return ProgStatusFail(mask, logBlock, page, m_Pending.sm);
}

int StdNand::CollectInterleavedCompare(uint32_t blk, uint32_t page) {
  if (m_Pending.active) {
    blk = m_Pending.blk;
    page = m_Pending.page;
  }
  m_Pending.active = false;
  if (QueryExpOnChipECCState(static_cast<int>(blk)) != 0) {
    // The part writes its own ECC into the spare area, which this compare
    // covers too: it cannot judge the page. The separate verify, which
    // leaves the spare area out, must run.
    (void)m_nand_api_p->SM_VerData_GetResult();
    m_bProgVerifiedInterleaved = false;
    return OP_OK;
  }
  return SmCompareCollect(blk, page);
}

int StdNand::PendingStatusCheck() {
  if (!m_Pending.active) return OP_OK;
  if (m_Pending.sm) return GetProgResult(m_Pending.blk, nullptr, m_Pending.page);
  return ProgStatusCheck();
}

int StdNand::ProgStatusCheck() {
  const uint16_t mask = ProgStatusPoll(true, m_Pending.active ? m_Pending.duts : 0xFF);
  if (mask == 0) {
    m_Pending.active = false;
    return OP_OK;
  }
  // Without a page of this pass pending the failure is not tied to a page.
  if (!m_Pending.active) {
    const uint16_t expect = StatusPassValue();
    return MisCompare(AlgorithmTypes::PROGRAM, static_cast<uint8_t>(mask & 0xFF), 0, expect) ? OP_OK : OP_PROGRAM_FAIL;
  }
  return ProgStatusFail(static_cast<uint16_t>(mask & 0xFF), 0, 0);
}

// ---------------------------------------------------------------------------
// One page on one socket, and the state machine's address words

int StdNand::PageProgramDut(int dut, uint32_t logBlock, uint32_t* phys, uint32_t page, const uint8_t* data,
                            uint32_t len) {
  NANDHardwareAPI& hw = *m_nand_api_p;
  hw.PinSet(m_pinCE, PIN_LEVEL_HIGH);
  bool off[MAX_SOCKET_NUM] = {false, false, false, false};
  DisableAllDutsExcept(dut, off);
  hw.PinSet(m_pinCE, PIN_LEVEL_HIGH);
  hw.PinSet(m_pinCE, PIN_LEVEL_LOW);

  int result = OP_OK;
  if (BlkAddSet(nandcmd::kProgram, false, logBlock, phys, page, m_pDevParms->program_poll_count, false)) {
    result = OP_NOT_SUPPORTED;
  } else if (m_pProgAPI->AbortCheck()) {
    result = OP_ABORTED;
  } else {
    PageProgramGang(data, len);
    hw.CmdWrite(nandcmd::kProgramConfirm);
    Spin(10);
    result = DutProgStatusCheck(logBlock, page);
  }

  for (unsigned i = 0; i < MAX_SOCKET_NUM; ++i) {
    if (static_cast<int>(i) != dut && off[i]) {
      m_pProgAPI->SocketStateSet(SOCKET_ACTIVE, static_cast<uint16_t>(BadBlockMgr::SocketNumChange(i + 1)));
    }
  }
  hw.PinSet(m_pinCE, PIN_LEVEL_HIGH);
  hw.PinSet(m_pinCE, PIN_LEVEL_LOW);
  return result;
}

void StdNand::GenerateDevAddr(const uint32_t* phys, uint32_t page, uint32_t* addr) {
  if (m_AleStyle > 7) return;
  uint32_t b0 = 0, b1 = 0, b2 = 0;
  for (unsigned i = 0; i < MAX_SOCKET_NUM; ++i) {
    const uint32_t row = page + phys[i] * m_PagesPerBlk;
    b0 |= (row & 0xFF) << (8 * i);
    b1 |= ((row >> 8) & 0xFF) << (8 * i);
    b2 |= ((row >> 16) & 0xFF) << (8 * i);
  }
  if (m_AleStyle <= 1) {
    addr[0] = 0, addr[1] = b0, addr[2] = b1, addr[3] = b2, addr[4] = 0;
  } else {
    addr[0] = 0, addr[1] = 0, addr[2] = b0, addr[3] = b1, addr[4] = b2;
  }
}
