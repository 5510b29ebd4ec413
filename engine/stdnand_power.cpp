// Power sequencing, device set-up, identification, die selection and reset.
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/stdnand.h"
#include "frame/LM_Phapi.h"
#include "platform/kernel.h"

namespace {

// Brings a set of parts from power-on through reset, ID check and bad-block scan to readiness, and
// takes it down again. PowerUp runs SetUpPrePowerUp before the supplies and SetUpPostPowerUp after
// them; m_bSetUpDone is set only at the very end, and SetUpDoneCheck turns a set-up that stopped
// early into a failure. The scan fills the primary bad-block table, which PowerDown can compare
// with a second scan. OpBegin and HardwareRelease clear up after an operation that was cut short.
// SwitchToDie ties the CE pin, the active sockets and the expected device ID to one die.
const char kFile[] = "..\\stdnand";

using platform::kernel::DebugPrintf;

// Programmer signals of the set-up sequence (their wiring is the board's).
constexpr uint32_t kSignal12 = 12;
constexpr uint32_t kSignal179 = 179;
// Socket adapters on which programmer pin 179 is wired to something else.
constexpr uint32_t kPin179Adapters[2] = {0x2512, 0x2513};

}  // namespace

namespace {
bool Pin179Free(uint32_t adapter) { return adapter != kPin179Adapters[0] && adapter != kPin179Adapters[1]; }
}  // namespace

// ---------------------------------------------------------------------------
// Power

void StdNand::PowerUp() {
  DebugPrintf("StdNand::PowerUp()\n");
  if (!SchemeReady(__LINE__, kFile)) return;
  OpBegin();
  SetUpPrePowerUp();
  const DEVPARMS& dp = *m_pDevParms;
  // Some parts need the input level before the supply; the option bit swaps the order.
  if (dp.reserved4 & DevOpt::R4_VIH_BEFORE_VCC) {
    m_pProgAPI->VihSet(dp.voltage_vih, 0);
    m_pProgAPI->VccSet(dp.voltage_vcc, 0);
  } else {
    m_pProgAPI->VccSet(dp.voltage_vcc, 0);
    m_pProgAPI->VihSet(dp.voltage_vih, 0);
  }
  m_pProgAPI->VppSet(dp.voltage_vpp, 1);
  SetUpPostPowerUp();
  m_RGStreamPos = ~uint64_t{0};
  // The operation closes as OP_OK even if the set-up returned early. That outcome is kept in
  // m_bSetUpDone and shows in SetUpDoneCheck.
  OpEnd(OP_OK, OP_OK);
}

void StdNand::SetUpPrePowerUp() {
  DebugPrintf("StdNand::SetUpPrePowerUp\n");
  // Cleared first, so any early return later in the set-up leaves the parts marked as not ready.
  m_bSetUpDone = false;
  m_FirstOpFlags = 0xFF;
  m_DutsOffMask = 0;
  // The previous set's mark request (its lists went back to the scheme at
  // PowerDown) must not reach these parts if this set-up ends early.
  m_MarkBadResult = 2;
  MarkListsForget();
  m_ChipECC = 0xF0;
  for (unsigned i = 0; i < MAX_SOCKET_NUM; ++i) {
    m_pdwErrorBitsAllowLeftInBlock[i] = 0xFFFFFFFFu;
    // Each chip starts with its full allowance of bit errors again, so earlier parts do not use up
    // that of the new ones.
    m_pErrorBitsAllowLeftPerChip[i] = static_cast<int32_t>(m_ErrBitsAllowedPerChip);
  }
  std::memset(m_BitErrHistogram, 0, sizeof m_BitErrHistogram);
  m_bInterleavedCharged = false;
  std::memset(m_PrimaryBadBlockInfo_p, 0, m_DevBlocks);
  std::memset(m_SecondaryBadBlockInfo_p, 0, m_DevBlocks);
  if (m_nand_api_p->SpeedUpInstalled()) {
    // InitAPIParams comes first because SM_InitNandParameters is handed m_ApiParms.
    InitAPIParams();
    m_nand_api_p->SetFPGADefaults();
    m_nand_api_p->SM_InitNandParameters(&m_ApiParms);
  }
  m_nand_api_p->InitPins(m_pinCE, m_pinWE, m_pinOE, m_pinALE, m_pinCLE);
  if (m_pProgAPI->PinAvailableGet(m_pinSE)) m_pProgAPI->PinLevelSet(m_pinSE, 0, 0, 0);
  m_pProgAPI->PinLevelSet(kSignal12, 0, 0, 0);
  if (Pin179Free(m_pDevParms->adapter_id)) m_pProgAPI->PinLevelSet(kSignal179, 0, 0, 0);
  // PowerUp applies the supplies after this, so the parts come up with CE high and not selected.
  m_nand_api_p->PinSet(m_pinCE, PIN_LEVEL_HIGH);
}

// Resets, identifies and scans the powered parts, then passes the result to the scheme. Each early
// return leaves m_bSetUpDone false.
void StdNand::SetUpPostPowerUp() {
  DebugPrintf("StdNand::SetUpPostPowerUp\n");
  Spin(10000);
  // Selecting die 0 first makes m_pinCE the right pin for the calls that follow.
  SwitchToDie(0, nullptr);
  m_pProgAPI->PinLevelSet(kSignal12, 1, 0, 0);
  if (Pin179Free(m_pDevParms->adapter_id)) m_pProgAPI->PinLevelSet(kSignal179, 0, 0, 0);
  m_nand_api_p->PinSet(m_pinCE, PIN_LEVEL_HIGH);
  m_pProgAPI->PowerUpDoneSet(1);
  platform::kernel::DelayMs(10);

  if (ResetDevice() != 0) {
    Post("Unknown error calling ResetDie, line %d, File %s\n", __LINE__, kFile);
    return;
  }
  if (!m_bNoSafetyIDCheck) IDCheckLoop(256);
  BadBlockMgr* bbm = m_bb_mgr_p;
  // The scheme's per-set state is reset before the scan, so the scan does not start from the
  // previous parts.
  bbm->ResetVariantBeforeBBScan();
  if (BadBlockMemUpdate(m_PrimaryBadBlockInfo_p) != 0) {
    Post("Unknown error calling BadBlockMemUpdate, line %d, File %s\n", __LINE__, kFile);
    return;
  }

  // This follows the scan. A result of 2 means there is no mark request, the same value
  // SetUpPrePowerUp stores as its starting state.
  m_MarkBadResult =
      static_cast<uint32_t>(bbm->GetBlocksToMarkBad(m_pMarkBadCnt, m_pMarkBadBlks, m_pMarkPageBuf, &m_MarkPageCnt));
  if (m_MarkBadResult != 2) {
    // PowerDown frees the snapshot, so one still present means that step did not happen for the
    // previous set.
    if (m_pScanSnapshot != nullptr) {
      Throw(TC_JOB_SETUP, __LINE__, kFile, "Memory Leak Detected");
      return;
    }
    m_pScanSnapshot = new uint8_t[m_DevBlocks];
    // Copied before the merge below, so the snapshot holds only what the scan found.
    // WriteNewBadBlocks needs that difference to tell new blocks from old ones.
    std::memcpy(m_pScanSnapshot, m_PrimaryBadBlockInfo_p, m_DevBlocks);
    AddNewBadBlocksToTable(m_PrimaryBadBlockInfo_p);
  }

  bbm->NewDevicesNotify();
  for (uint32_t b = 0; b < m_DevBlocks; ++b) {
    const uint8_t mask = m_PrimaryBadBlockInfo_p[b];
    // Blocks are reported after the merge, so the scheme hears of the newly requested ones as
    // well. The mask says on which DUTs each is bad.
    if (mask != 0 && bbm->ReportBadBlock(mask, b) != 0) {
      Throw(TC_JOB_SETUP, __LINE__, kFile, "Unknown error calling ReportBadBlock");
      return;
    }
  }
  bbm->ReportBackBadBlock(m_PrimaryBadBlockInfo_p);
  bbm->PostBadBlockInfo();
  if (bbm->BadBlocksReadNotify()) {
    Post("unexpected number or position of bad blocks see eventlog, line %d, File %s\n", __LINE__, kFile);
    return;
  }
  if (ResetDevice() != 0) {
    Post("Unknown error calling ResetDie, line %d, File %s\n", __LINE__, kFile);
    return;
  }
  // Sectors that PreProgVeriBlocks deselected for the previous parts are selected again for these.
  PreProgVeriBlocksFlagRestore();
  m_bSetUpDone = true;
}

// An operation still open here did not finish, so the hardware is released before the new one
// starts and the raised flag is cleared.
void StdNand::OpBegin() {
  if (m_bOpOpen) HardwareRelease();
  m_bOpOpen = true;
  m_bRaised = false;
}

// Undoes what an interrupted operation may have left: the accelerated transfer, a pending page and
// DUTs blocked out for one block. It then waits for the part to finish.
void StdNand::HardwareRelease() {
  m_bOpOpen = false;
  if (m_nand_api_p == nullptr) return;
  DebugPrintf("StdNand: releasing what an interrupted operation left behind\n");
  if (m_nand_api_p->SpeedUpInstalled()) m_nand_api_p->SM_Release();
  m_bSmInterleavedVerify = false;
  m_Pending.active = false;
  if (m_BlockOutDuts != 0) {
    // Cleared before SetDutsState, so the blocked-out DUTs are no longer recorded as such when all
    // are switched back on.
    m_BlockOutDuts = 0;
    SetDutsState(0xFF);
  }
  // A page or block the error cut off finishes before any reset reaches it.
  const uint32_t polls = m_pDevParms->erase_poll_count > m_pDevParms->program_poll_count
                             ? m_pDevParms->erase_poll_count
                             : m_pDevParms->program_poll_count;
  // CE is low for the wait. It is not known whether an erase or a program was cut off, so the
  // larger of the two poll counts is used.
  m_nand_api_p->PinSet(m_pinCE, PIN_LEVEL_LOW);
  BusyWait(static_cast<int>(polls), AlgorithmTypes::READ, 0, false);
  m_nand_api_p->PinSet(m_pinCE, PIN_LEVEL_HIGH);
}

// The scheme has taken its lists back (or never handed any out): nothing of
// them may reach the next set's parts.
void StdNand::MarkListsForget() {
  for (unsigned i = 0; i < MAX_SOCKET_NUM; ++i) {
    m_pMarkBadCnt[i] = 0;
    // A null list is what AddNewBadBlocksToTable and WriteNewBadBlocks test for to skip a DUT.
    m_pMarkBadBlks[i] = nullptr;
  }
}

// Returns OP_OK only when the set-up ran to its end. Otherwise the failure is charged to the
// active DUTs through MisCompare and failCode is returned; with no active DUT there is nothing to
// charge, but the call still fails.
int StdNand::SetUpDoneCheck(DEV_OP_E op, int failCode) {
  if (!SchemeReady(__LINE__, kFile)) return failCode;
  if (m_bSetUpDone) return OP_OK;
  DebugPrintf("StdNand: the set-up of these parts did not complete\n");
  const uint8_t active = static_cast<uint8_t>(ActiveMask());
  if (active != 0) MisCompare(op, active, 0, 0);
  return failCode;
}

// Optionally compares the bad-block marks with those found at power-up, then hands the lists back,
// clears the per-set state and removes the supplies. The second scan needs powered parts, so it
// must come before the supplies are switched off.
void StdNand::PowerDown() {
  DebugPrintf("StdNand::PowerDown()\n");
  if (!SchemeReady(__LINE__, kFile)) return;
  if (m_bOpOpen) HardwareRelease();
  FlashProgAPI* api = m_pProgAPI;
  uint32_t v = 0;
  if (api->SFValueGet("Debug Messages in Eventlog", &v) && v != 0) {
    for (unsigned i = 0; i < MAX_SOCKET_NUM; ++i) {
      const uint32_t* h = m_BitErrHistogram[i];
      // Sockets are shown to the user in reverse, from 4 down to 1: DUT 0 is printed as socket 4.
      Post("BitErrors Skt%d-> 1:%03d 2:%03d 3:%03d 4:%03d\n", static_cast<int>(4 - i), static_cast<int>(h[0]),
           static_cast<int>(h[1]), static_cast<int>(h[2]), static_cast<int>(h[3]));
    }
  }
  SwitchToDie(0, nullptr);
  ResetDevice();

  uint8_t changedDuts = 0;
  // The conditions run from left to right, so the second scan is made only when it is wanted and
  // the host has not aborted.
  if (m_bCheckBBMarkInData && api->AbortCheck() == 0 && BadBlockMemUpdate(m_SecondaryBadBlockInfo_p) == 0) {
    // The primary table already includes the requested marks. Merging the same lists into the
    // second table keeps those blocks from counting as changed.
    if (m_MarkBadResult != 2 && (m_MarkBadResult == 1 || m_bReadDone))
      AddNewBadBlocksToTable(m_SecondaryBadBlockInfo_p);
    m_bReadDone = false;
    const uint8_t active = static_cast<uint8_t>(ActiveMask());
    for (uint32_t b = 0; b < m_DevBlocks; ++b) {
      const uint8_t was = m_PrimaryBadBlockInfo_p[b];
      const uint8_t now = m_SecondaryBadBlockInfo_p[b];
      // Keeps only differences on active DUTs: was 0x3, now 0x1 with all four active gives 0x2, a
      // change on DUT 1.
      const uint8_t changed = static_cast<uint8_t>((was ^ now) & active);
      if (changed != 0) {
        Post("Inconsistent Bad Block Info: Block %d was 0x%X, now it's 0x%X\n", static_cast<int>(b), was, now);
        changedDuts |= changed;
      }
    }
  }
  // The DUTs are collected over all blocks and charged once, however many blocks differ.
  if (changedDuts != 0) MisCompare(AlgorithmTypes::READ, changedDuts, 0, 0);

  std::memset(m_PrimaryBadBlockInfo_p, 0, m_DevBlocks);
  std::memset(m_SecondaryBadBlockInfo_p, 0, m_DevBlocks);
  delete[] m_pScanSnapshot;
  // Must be null again, or the next SetUpPostPowerUp would throw.
  m_pScanSnapshot = nullptr;
  if (m_pMarkPageBuf != nullptr) std::memset(m_pMarkPageBuf, 0xFF, m_PageBytes);
  // The scheme needs the lists for its clean-up, so they are forgotten only afterwards, and both
  // steps follow the merge above.
  m_bb_mgr_p->CleanUpGetBlocksToMarkBad(m_pMarkBadCnt, m_pMarkBadBlks);
  MarkListsForget();
  m_bSetUpDone = false;

  m_nand_api_p->PinSet(m_pinCE, PIN_LEVEL_HIGH);
  api->PinLevelSet(kSignal12, 0, 0, 0);
  Spin(1000);
  api->PowerUpDoneSet(0);
  // The inputs stop being driven before the part loses its supply.
  api->VihSet(0, 0);
  api->VccSet(0, 0);
  api->VppSet(0, 1);
  if (m_nand_api_p->SpeedUpInstalled()) m_nand_api_p->RG_Reset();
}

// ---------------------------------------------------------------------------
// Identification

bool StdNand::IDCheck() {
  DebugPrintf("StdNand::IDCheck()\n");
  if (!SchemeReady(__LINE__, kFile)) return false;
  SwitchToDie(0, nullptr);
  for (uint32_t die = 0; die < DieCount(); ++die) {
    SwitchToDie(die, nullptr);
    if (IDCheckNoDieSwitch(nullptr) == 0) return false;
  }
  return ResetDevice() == 0;
}

// Reads the ID of the die already selected and compares it byte by byte on all DUTs. It returns 1
// to go on and 0 to stop; a mismatch that MisCompare lets pass still returns 1. SwitchToDie must
// have run before, as it sets the device ID expected here.
int StdNand::IDCheckNoDieSwitch(const char* prefix) {
  const DEVPARMS& dp = *m_pDevParms;
  static const uint16_t kAddr00[MAX_SOCKET_NUM] = {0, 0, 0, 0};
  m_nand_api_p->PinSet(m_pinCE, PIN_LEVEL_LOW);
  // With this option the command and address are sent twice, and the compare starts from the
  // second.
  if (dp.reserved4 & DevOpt::R4_RESEND_STATUS_CMD) {
    m_nand_api_p->CmdWrite(nandcmd::kReadId);
    m_nand_api_p->AddrWriteSet(kAddr00);
    CmpValueSet(dp.manufacturer_id);
  }
  m_nand_api_p->CmdWrite(nandcmd::kReadId);
  m_nand_api_p->AddrWriteSet(kAddr00);
  CmpValueSet(dp.manufacturer_id);
  const bool maskChanged = (dp.reserved2 & DevOpt::R2_ID_MASK_FF00) != 0;
  CmpMaskSet(maskChanged ? 0xFF00 : m_DefaultCompMask);

  int pass = 1;
  uint8_t mismatched = static_cast<uint8_t>(m_nand_api_p->GangRead() & 0xF);
  if (mismatched != 0 && MisCompare(AlgorithmTypes::ID_CHECK, mismatched, 0, dp.manufacturer_id) == 0) pass = 0;
  if (pass) {
    CmpValueSet(dp.device_id);
    const uint8_t m = static_cast<uint8_t>(m_nand_api_p->GangRead() & 0xF);
    mismatched |= m;
    if (m != 0 && MisCompare(AlgorithmTypes::ID_CHECK, m, 1, dp.device_id) == 0) pass = 0;
  }
  // The extra ID bytes are checked only without a prefix, so IDCheck covers them and IDCheckLoop
  // does not.
  if (prefix == nullptr && pass) {
    for (uint32_t i = 0; i < m_ExtraIDCount; ++i) {
      CmpValueSet(m_ExtraID[i]);
      const uint8_t m = static_cast<uint8_t>(m_nand_api_p->GangRead() & 0xF);
      // The address tells which extra byte failed: the third is reported as 0xED02.
      if (m != 0 && MisCompare(AlgorithmTypes::ID_CHECK, m, 0xED00 + i, m_ExtraID[i]) == 0) {
        pass = 0;
        break;
      }
    }
  }
  if (prefix != nullptr && mismatched != 0) {
    std::string line(prefix);
    // Mask 0x5, DUT 0 and DUT 2, is logged as sockets 2, 4.
    for (int dut = 3; dut >= 0; --dut)
      if (mismatched & (1u << dut)) line += std::to_string(4 - dut) + ", ";
    m_pProgAPI->EventLogPost(line.c_str());
  }
  // Later compares rely on the default mask, so the temporary one must not stay in place.
  if (maskChanged) CmpMaskSet(m_DefaultCompMask);
  return pass;
}

// Repeats the short ID check count times on each die to catch unstable contact, stopping at the
// first failure. It returns 1 only if the final reset succeeds as well.
int StdNand::IDCheckLoop(int count) {
  SwitchToDie(0, nullptr);
  CmpMaskSet(m_DefaultCompMask);
  int pass = 1;
  for (uint32_t die = 0; die < DieCount() && pass; ++die) {
    SwitchToDie(die, nullptr);
    for (int n = 0; n < count && pass; ++n) {
      pass = IDCheckNoDieSwitch("StdNand::IDCheckLoop(): failed on socket(s): ");
      if (m_pDevParms->reserved3 & DevOpt::R3_DIE_RESET_BETWEEN_ID) {
        if (ResetDie() != 0) pass = 0;
      }
      // CE goes high between rounds, and IDCheckNoDieSwitch drives it low again, so each round is
      // a fresh selection.
      m_nand_api_p->PinSet(m_pinCE, PIN_LEVEL_HIGH);
    }
  }
  m_nand_api_p->PinSet(m_pinCE, PIN_LEVEL_HIGH);
  const bool resetOk = ResetDevice() == 0;
  return pass && resetOk ? 1 : 0;
}

// ---------------------------------------------------------------------------
// Dies and reset

int StdNand::CheckDieExist(uint32_t die, uint32_t* dieOfDut) {
  // With a single die, or without a per-DUT list, every DUT counts as being on the die asked for.
  if (DieCount() <= 1 || dieOfDut == nullptr) return 1;
  for (unsigned i = 0; i < MAX_SOCKET_NUM; ++i)
    if (dieOfDut[i] == die) return 1;
  return 0;
}

// Returns 1 when the die is ready for use. On a single-die part it does nothing, so callers cannot
// rely on it to set CE.
int StdNand::SwitchToDie(uint32_t die, uint32_t* dieOfDut) {
  const uint32_t dies = DieCount();
  if (dies <= 1) return 1;
  if (die >= dies || m_pDieInfo == nullptr || m_nand_api_p == nullptr) {
    Throw(TC_ARG_RANGE, __LINE__, kFile, nullptr);
    return 0;
  }
  // The old die is deselected while m_pinCE still names its pin; after the change it could no
  // longer be reached.
  m_nand_api_p->PinSet(m_pinCE, PIN_LEVEL_HIGH);
  uint32_t wanted = 0xF;
  // Only DUTs whose block lies on this die stay active: dieOfDut 0, 1, 0, 1 with die 1 gives 0xA.
  if (dieOfDut != nullptr) {
    wanted = 0;
    for (unsigned i = 0; i < MAX_SOCKET_NUM; ++i)
      if (dieOfDut[i] == die) wanted |= 1u << i;
  }
  if (SetDutsState(wanted) == 0) return 0;
  m_pinCE = static_cast<PIN_NAME_E>(m_pDieInfo[die].ce_pin);
  m_nand_api_p->PinSet(m_pinCE, PIN_LEVEL_LOW);
  // The ID check compares with this field, so it has to follow the selected die.
  m_pDevParms->device_id = static_cast<uint16_t>(m_pDieInfo[die].device_id);
  return 1;
}

// Resets the dies in turn and stops at the first failure. Either way it ends on die 0 with CE
// high, so a caller that goes on using the bus must drive CE low itself. Returns 0 on success.
int StdNand::ResetDevice() {
  int failed = 0;
  for (uint32_t die = 0; die < DieCount() && !failed; ++die) {
    SwitchToDie(die, nullptr);
    failed = ResetDie();
  }
  SwitchToDie(0, nullptr);
  m_nand_api_p->PinSet(m_pinCE, PIN_LEVEL_HIGH);
  return failed ? 1 : 0;
}

// Resets only the die m_pinCE points to, and returns 0 on success with CE high.
int StdNand::ResetDie() {
  m_nand_api_p->PinSet(m_pinCE, PIN_LEVEL_HIGH);
  m_nand_api_p->PinSet(m_pinCE, PIN_LEVEL_LOW);
  m_nand_api_p->CmdWrite(nandcmd::kReset);
  if (BusyWait(static_cast<int>(m_reset_timeout), AlgorithmTypes::READ, 0, true) != 0) return 1;
  uint32_t blocks[MAX_SOCKET_NUM] = {0, 0, 0, 0};
  // After the reset a read of block 0, page 0 is addressed on all DUTs, and a failure there counts
  // as a failed reset.
  const int failed = BlkAddSet(nandcmd::kRead, true, 0, blocks, 0, m_read_timeout, false);
  m_nand_api_p->PinSet(m_pinCE, PIN_LEVEL_HIGH);
  return failed ? 1 : 0;
}
