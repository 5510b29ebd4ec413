// Command, address and socket helpers every engine path is made of.
#include <cstring>

#include "engine/block_walk.h"
#include "engine/stdnand.h"
#include "frame/LM_Phapi.h"
#include "platform/cpu.h"
#include "platform/kernel.h"

namespace {

const char kFile[] = "..\\stdnand";

struct AddrStyle {
  int cycles;    // 0: style not supported
  int firstRow;  // first cycle when only the row is sent
  int colBytes;  // column cycles before the row
};

AddrStyle StyleOf(uint32_t style) {
  switch (style) {
    case 0: return {3, 1, 1};
    case 1: return {4, 1, 1};
    case 2:
    case 4: return {4, 2, 2};
    case 3:
    case 5:
    case 6:
    case 7: return {5, 2, 2};
    default: return {0, 0, 0};
  }
}

}  // namespace

// Every DUT receives its own row in the same cycle.
void StdNand::AddrCyclesWrite(const uint32_t* rows, uint32_t column, bool rowOnly) {
  const AddrStyle st = StyleOf(m_AleStyle);
  const bool maskIrq = (m_pDevParms->reserved2 & DevOpt::R2_IRQ_MASK_ADDR) != 0;
  for (int c = rowOnly ? st.firstRow : 0; c < st.cycles; ++c) {
    uint16_t bytes[MAX_SOCKET_NUM];
    for (unsigned i = 0; i < MAX_SOCKET_NUM; ++i) {
      const uint32_t value = c < st.colBytes ? column >> (8 * c) : rows[i] >> (8 * (c - st.colBytes));
      bytes[i] = static_cast<uint16_t>(value & 0xFF);
    }
    if (maskIrq) {
      platform::IrqMaskGuard irq;
      m_nand_api_p->AddrWriteSet(bytes);
    } else {
      m_nand_api_p->AddrWriteSet(bytes);
    }
  }
}

int StdNand::BlkAddSet(uint8_t cmd, bool wait, uint32_t blk, uint32_t* dieBlocks, uint32_t page, uint32_t timeout,
                       bool rowOnly) {
  const uint32_t addr = DeviceAddrCompute(blk, page);
  if (BusyWait(static_cast<int>(timeout), AlgorithmTypes::READ, static_cast<int>(addr), true) != 0) return 1;
  if ((m_bResetBeforeProgCmd && cmd == nandcmd::kProgram) ||
      (m_bResetBeforeReadCmd && (cmd == nandcmd::kRead || cmd == nandcmd::kReadConfirm))) {
    m_nand_api_p->PinSet(m_pinCE, PIN_LEVEL_HIGH);
    m_nand_api_p->PinSet(m_pinCE, PIN_LEVEL_LOW);
    m_nand_api_p->CmdWrite(nandcmd::kReset);
    if (BusyWait(static_cast<int>(m_reset_timeout), AlgorithmTypes::READ, 0, true) != 0) return 1;
  }
  // A style without address cycles cannot reach a page: never report it as addressed.
  if (StyleOf(m_AleStyle).cycles == 0) return 1;
  uint32_t rows[MAX_SOCKET_NUM];
  for (unsigned i = 0; i < MAX_SOCKET_NUM; ++i) rows[i] = dieBlocks[i] * m_PagesPerBlk + (page & 0xFFFF);

  m_nand_api_p->CmdWrite(cmd);
  if (m_pDevParms->reserved2 & DevOpt::R2_CE_PULSE_AFTER_CMD) {
    m_nand_api_p->PinSet(m_pinCE, PIN_LEVEL_HIGH);
    m_nand_api_p->PinSet(m_pinCE, PIN_LEVEL_LOW);
  }
  AddrCyclesWrite(rows, 0, rowOnly);
  if (!wait) return 0;
  if (BusyWait(static_cast<int>(timeout), AlgorithmTypes::READ, static_cast<int>(addr), true) != 0) return 1;
  m_nand_api_p->CmdWrite(cmd);
  return 0;
}

int StdNand::BusyWait(int count, DEV_OP_E op, int addr, bool report) {
  CmpValueSet(m_ReadyBit);
  CmpMaskSet(static_cast<uint16_t>(~m_ReadyBit));
  m_nand_api_p->CmdWrite(nandcmd::kStatus);
  if (count <= 0) return 0;
  const bool resend = (m_pDevParms->reserved4 & DevOpt::R4_RESEND_STATUS_CMD) != 0;
  uint16_t busy = 0;
  for (int n = 0; n < count; ++n) {
    busy = m_nand_api_p->GangRead();
    if (busy == 0) return 0;
    if (resend) m_nand_api_p->CmdWrite(nandcmd::kStatus);
    Spin(10);
  }
  if (report && MisCompare(op, static_cast<uint8_t>(busy & 0xFF), static_cast<uint32_t>(addr), 0) == 0) return 1;
  return 0;
}

int StdNand::BlockNumTranslate(uint32_t log, uint32_t* phys, uint32_t* dieBlocks, uint32_t* dieOfDut) {
  const bool through = log < m_bb_mgr_p->NumBlocksProgGet() || log < m_bb_mgr_p->NumBlocksReadGet();
  uint32_t blocks[MAX_SOCKET_NUM];
  for (unsigned i = 0; i < MAX_SOCKET_NUM; ++i) {
    blocks[i] = (phys == nullptr || through) ? log : phys[i];
    if (dieOfDut != nullptr) dieOfDut[i] = 0;
  }
  m_NoBlockDuts = 0;
  if (phys != nullptr && through) {
    m_bb_mgr_p->BlockNumTranslate(log, blocks);
    // A socket without a block is switched off for it by the block walk; its
    // row address only has to stay inside the device.
    for (unsigned i = 0; i < MAX_SOCKET_NUM; ++i) {
      if (blocks[i] != BadBlockMgr::kNoBlock) continue;
      m_NoBlockDuts = static_cast<uint8_t>(m_NoBlockDuts | 1u << i);
      blocks[i] = 0;
    }
  }

  // A block outside the device would reach another block through the
  // truncated row address on that socket.
  const uint16_t active = ActiveMask();
  for (unsigned i = 0; i < MAX_SOCKET_NUM; ++i) {
    if ((active & (1u << i)) && blocks[i] >= m_DevBlocks) {
      Throw(TC_ADDR_RANGE, __LINE__, kFile, nullptr);
      return 0;
    }
  }
  if (phys != nullptr) std::memcpy(phys, blocks, sizeof blocks);

  const uint32_t dies = DieCount();
  const bool subtract = (m_pDevParms->reserved4 & DevOpt::R4_SUBTRACT_STARTBLK) != 0;
  for (unsigned i = 0; i < MAX_SOCKET_NUM; ++i) {
    dieBlocks[i] = blocks[i];
    if (m_pDieInfo == nullptr) continue;
    for (uint32_t d = 0; d < dies; ++d) {
      const NandDieInfo& die = m_pDieInfo[d];
      if (blocks[i] >= die.first_block && blocks[i] <= die.last_block) {
        if (dieOfDut != nullptr) dieOfDut[i] = d;
        if (subtract) dieBlocks[i] = blocks[i] - die.first_block;
        break;
      }
    }
  }
  return 1;
}

bool StdNand::NoBlockDataCheck(DATA_MODE_E mode, uint8_t* const* data) {
  if (m_BlockOutDuts == 0) return true;
  bool handed = mode == BadBlockMgr::DATA_MODE_SHARED && data[0] != nullptr;
  for (unsigned i = 0; i < MAX_SOCKET_NUM && mode != BadBlockMgr::DATA_MODE_SHARED; ++i) {
    handed = handed || ((m_BlockOutDuts >> i & 1u) && data[i] != nullptr);
  }
  if (!handed) return true;
  Throw(TC_ADDR_RANGE, __LINE__, kFile, nullptr);
  return false;
}

// ---------------------------------------------------------------------------
// Block walk

BlockWalk::BlockWalk(StdNand& e, uint32_t first, uint32_t end, unsigned flags)
    : m_e(e), m_next(first), m_end(end), m_flags(flags), m_dies(e.DieCount()) {
  m_e.m_BlockOutDuts = 0;
}

BlockWalk::~BlockWalk() { Finish(); }

void BlockWalk::Finish() {
  if (m_e.m_BlockOutDuts == 0) return;
  m_e.m_BlockOutDuts = 0;
  m_e.SetDutsState(0xFF);
}

bool BlockWalk::Selected(uint32_t b) const {
  if (m_flags & kProgMap) return m_e.ProgBlockSelected(b);
  if (m_flags & kEraseMap) return m_e.m_pProgAPI->SectorSelectedGet(SECTOR_MAP_ERASE, b + m_e.m_SectorOffset) != 0;
  return true;
}

bool BlockWalk::Next(int* result) {
  const bool abortFirst = (m_flags & kAbortFirst) != 0;
  while (m_next < m_end) {
    if (m_e.m_bRaised) {
      *result = OP_NOT_SUPPORTED;
      return false;
    }
    const uint32_t b = m_next++;
    if (abortFirst && m_e.m_pProgAPI->AbortCheck()) {
      *result = OP_ABORTED;
      return false;
    }
    const bool sel = Selected(b);
    if (!sel && !(m_flags & kShowUnselected)) continue;
    if (!abortFirst && m_e.m_pProgAPI->AbortCheck()) {
      *result = OP_ABORTED;
      return false;
    }
    blk = b;
    selected = sel;
    m_die = 0;
    if (!sel) return true;
    for (unsigned i = 0; i < StdNand::MAX_SOCKET_NUM; ++i) phys[i] = b;
    m_e.BlockNumTranslate(b, phys, dieBlocks, dieOfDut);
    if (m_e.m_bRaised) {
      *result = OP_NOT_SUPPORTED;
      return false;
    }
    const int r = SocketsFor();
    if (r != OP_OK) {
      *result = r;
      return false;
    }
    return true;
  }
  return false;
}

int BlockWalk::SocketsFor() {
  const uint8_t before = m_e.m_BlockOutDuts;
  if (before == 0 && m_e.m_NoBlockDuts == 0) return OP_OK;  // the common case costs no bus access
  const uint8_t out = static_cast<uint8_t>(m_e.m_NoBlockDuts & (m_e.ActiveMask() | before) & 0xF);
  if (out == before) return OP_OK;
  // The page still programming is judged on the sockets that programmed it.
  if (m_e.m_Pending.active) {
    const int r = m_e.GetProgResult(m_e.m_Pending.blk, nullptr, m_e.m_Pending.page);
    if (r != OP_OK) return r;
  }
  m_e.m_BlockOutDuts = out;
  m_e.SetDutsState(static_cast<uint32_t>(~out & 0xFF));
  return OP_OK;
}

bool BlockWalk::NextDie() {
  while (m_die < m_dies) {
    const uint32_t d = m_die++;
    if (m_e.CheckDieExist(d, dieOfDut) && m_e.SwitchToDie(d, dieOfDut)) return true;
  }
  return false;
}

int StdNand::MisCompare(DEV_OP_E op, uint8_t dutMask, uint32_t addr, uint16_t data) {
  if (dutMask == 0) return m_DutsOffMask != 0 ? 1 : 0;
  if (!LM_Phapi::m_initialized) theLM_Phapi.Initialize();
  theLM_Phapi.SocketFailStatusSet(op, dutMask, addr);
  // A socket failed while its parts are set up is out of the device set
  // under every policy that goes on, and reported once.
  if (m_bSetUpRunning) return static_cast<uint8_t>(BadBlockMgr::SocketsFailReport(m_pProgAPI, op, dutMask, addr, data));
  // The host's "stop" stands even while sockets are out for lack of data.
  return static_cast<uint8_t>(m_pProgAPI->MisCompareReport(op, dutMask, addr, data));
}

int StdNand::SetDutsState(uint32_t wanted) {
  if (m_pDevParms->reserved3 & DevOpt::R3_FF_BEFORE_SOCKET_CHANGE) m_nand_api_p->GangWrite(0xFF);
  const uint16_t active = ActiveMask();
  for (unsigned i = 0; i < MAX_SOCKET_NUM; ++i) {
    const uint32_t bit = 1u << i;
    const uint16_t socket = static_cast<uint16_t>(BadBlockMgr::SocketNumChange(i + 1));
    if (!(wanted & bit) && (active & bit)) {
      m_pProgAPI->SocketStateSet(SOCKET_OFF, socket);
      m_DutsOffMask |= bit;
      if (m_bLegacyPins) {
        m_nand_api_p->PinSet(m_pinCE, PIN_LEVEL_HIGH);
        m_nand_api_p->PinSet(m_pinCE, PIN_LEVEL_LOW);
      }
    } else if ((wanted & bit) && !(active & bit) && (m_DutsOffMask & bit)) {
      m_pProgAPI->SocketStateSet(SOCKET_ACTIVE, socket);
      m_DutsOffMask &= ~bit;
      if (m_bLegacyPins) m_nand_api_p->PinSet(m_pinCE, PIN_LEVEL_LOW);
    }
  }
  return ActiveMask() != 0 ? 1 : 0;
}

uint32_t StdNand::DisableAllDutsExcept(int keep, bool* off) {
  uint32_t last = 0;
  for (unsigned i = 0; i < MAX_SOCKET_NUM; ++i) {
    off[i] = false;
    if (static_cast<int>(i) == keep) continue;
    const uint16_t socket = static_cast<uint16_t>(BadBlockMgr::SocketNumChange(i + 1));
    last = m_pProgAPI->SocketStateGet(socket);
    if (last == SOCKET_ACTIVE) {
      m_pProgAPI->SocketStateSet(SOCKET_OFF, socket);
      off[i] = true;
    }
  }
  return last;
}

uint8_t StdNand::CheckDutlife(DATA_MODE_E mode, uint8_t* const* data) {
  if (mode == BadBlockMgr::DATA_MODE_SHARED) return data[0] != nullptr ? 0xFF : 0;
  uint8_t have = 0;
  for (unsigned i = 0; i < MAX_SOCKET_NUM; ++i)
    if (data[i] != nullptr) have |= static_cast<uint8_t>(1u << i);
  if (have == 0xF) return 0xFF;
  if (have == 0) return 0;
  const uint8_t active = static_cast<uint8_t>(ActiveMask());
  const uint8_t mask = static_cast<uint8_t>(active & have);
  return mask == active ? 0xFF : mask;
}

bool StdNand::IsBlockBad(uint32_t dut, uint32_t blk) {
  if (blk >= m_DevBlocks || m_PrimaryBadBlockInfo_p == nullptr) {
    Throw(TC_ASSERT, __LINE__, kFile, "assert failed: nBlockNum<m_DevBlocks");
    return false;
  }
  return ((m_PrimaryBadBlockInfo_p[blk] >> dut) & 1u) != 0;
}

void StdNand::PageProgramGang(const uint8_t* data, uint32_t words) {
  if (m_DataWidth == 16) {
    // Image words are big-endian byte pairs whatever the host's byte order.
    uint16_t chunk[256];
    uint32_t done = 0;
    while (done < words) {
      const uint32_t n = words - done < 256 ? words - done : 256;
      for (uint32_t k = 0; k < n; ++k) {
        const uint8_t* p = data + 2 * (done + k);
        chunk[k] = static_cast<uint16_t>(p[0] << 8 | p[1]);
      }
      m_nand_api_p->DataWriteBuff16(chunk, n);
      done += n;
    }
    return;
  }
  if (m_pDevParms->reserved2 & DevOpt::R2_REREAD_IRQ_MASK_DATA) {
    platform::IrqMaskGuard irq;
    m_nand_api_p->DataWriteBuff8(data, words);
  } else {
    m_nand_api_p->DataWriteBuff8(data, words);
  }
}
