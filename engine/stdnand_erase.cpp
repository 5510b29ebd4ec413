// Erase: device-wide over physical blocks, leaving each socket's listed bad
// blocks alone, or through the scheme's logical-to-physical translation.
#include "engine/block_walk.h"
#include "engine/stdnand.h"
#include "platform/kernel.h"

namespace {

const char kFile[] = "..\\stdnand";

using platform::kernel::DebugPrintf;

}  // namespace

int StdNand::Erase() {
  OpBegin();
  return OpEnd(EraseRun(), OP_ERASE_FAIL);
}

int StdNand::EraseRun() {
  const int ready = SetUpDoneCheck(AlgorithmTypes::ERASE, OP_ERASE_FAIL);
  if (ready != OP_OK) return ready;
  SwitchToDie(0, nullptr);
  if ((m_pDevParms->reserved4 & DevOpt::R4_ERASE_USING_BBM) || m_bb_mgr_p->NeedBBMStyleErase() != 0)
    return EraseUsingBBM();
  return EraseFullDevice();
}

int StdNand::EraseFullDevice() {
  DebugPrintf("StdNand::EraseFullDevice()\n");
  FlashProgAPI* api = m_pProgAPI;
  const uint32_t end = m_bb_mgr_p->NumBlocksProgGet();
  m_nand_api_p->PinSet(m_pinCE, PIN_LEVEL_HIGH);
  int result = OP_OK;
  for (uint32_t die = 0; die < DieCount() && result == OP_OK; ++die) {
    SwitchToDie(die, nullptr);
    const NandDieInfo& info = m_pDieInfo[die];
    const uint32_t last = info.last_block < m_DevBlocks ? info.last_block : m_DevBlocks - 1;
    for (uint32_t b = info.first_block; b <= last && result == OP_OK; ++b) {
      if (b < end && !api->SectorSelectedGet(SECTOR_MAP_ERASE, b + m_SectorOffset)) continue;
      if (api->AbortCheck() != 0) {
        result = OP_ABORTED;
        break;
      }
      uint8_t switchedOff = 0;
      if (m_BBHandlingType != 0) {
        for (unsigned i = 0; i < MAX_SOCKET_NUM; ++i) {
          const uint16_t socket = static_cast<uint16_t>(4 - i);
          if (IsBlockBad(i, b) && api->SocketStateGet(socket) == SOCKET_ACTIVE) {
            api->SocketStateSet(SOCKET_OFF, socket);
            switchedOff |= static_cast<uint8_t>(1u << i);
          }
        }
      }
      uint32_t dieBlocks[MAX_SOCKET_NUM];
      uint32_t phys[MAX_SOCKET_NUM] = {b, b, b, b};
      BlockNumTranslate(b, nullptr, dieBlocks, nullptr);
      // A failure the host answered with "stop" ends the erase, whether or
      // not other sockets sat this block out.
      if (EraseBlock(b, dieBlocks, phys) != 0) result = OP_ERASE_FAIL;
      for (unsigned i = 0; i < MAX_SOCKET_NUM; ++i)
        if (switchedOff & (1u << i)) api->SocketStateSet(SOCKET_ACTIVE, static_cast<uint16_t>(4 - i));
    }
  }
  if ((m_pDevParms->reserved3 & DevOpt::R3_NO_DIE_RESET_AFTER_ERASE) && ResetDevice() != 0 && result == OP_OK)
    result = OP_ERASE_FAIL;
  SwitchToDie(0, nullptr);
  return result;
}

int StdNand::EraseUsingBBM() {
  DebugPrintf("StdNand::EraseUsingBBM()\n");
  const uint32_t count = m_bb_mgr_p->NumBlocksProgGet();
  m_nand_api_p->PinSet(m_pinCE, PIN_LEVEL_LOW);
  int result = OP_OK;
  BlockWalk walk(*this, 0, count, BlockWalk::kEraseMap);
  while (result == OP_OK && walk.Next(&result)) {
    while (walk.NextDie()) {
      if (EraseBlock(walk.blk, walk.dieBlocks, walk.phys) != 0) {
        result = OP_ERASE_FAIL;
        break;
      }
    }
  }
  walk.Finish();
  if ((m_pDevParms->reserved3 & DevOpt::R3_NO_DIE_RESET_AFTER_ERASE) && ResetDevice() != 0 && result == OP_OK)
    result = OP_ERASE_FAIL;
  return result;
}

int StdNand::EraseBlock(uint32_t blk, uint32_t* dieBlocks, uint32_t*) {
  const DEVPARMS& dp = *m_pDevParms;
  // At least one status read: a record with no polls must not pass unchecked.
  const uint32_t polls = dp.erase_poll_count != 0 ? dp.erase_poll_count : 1;
  m_nand_api_p->PinSet(m_pinCE, PIN_LEVEL_HIGH);
  m_nand_api_p->PinSet(m_pinCE, PIN_LEVEL_LOW);
  if (BlkAddSet(nandcmd::kErase, false, blk, dieBlocks, 0, m_read_timeout, true) != 0) return OP_ERASE_FAIL;
  m_nand_api_p->CmdWrite(nandcmd::kEraseConfirm);
  Spin(10);
  m_nand_api_p->CmdWrite(nandcmd::kStatus);
  const uint16_t expected = StatusPassValue();
  StatusCompareLoad();
  uint16_t mismatch = 0;
  for (uint32_t n = 0; n < polls; ++n) {
    mismatch = m_nand_api_p->GangRead();
    if (mismatch == 0) break;
    Spin(100);
  }
  if (mismatch != 0) {
    DebugPrintf(
        "StdNand::EraseBlock(): Erase fail on logblock = #%d, die blocks num: DUT1=#%d, DUT2=#%d, DUT3=#%d, "
        "DUT4=#%d\n",
        static_cast<int>(blk), static_cast<int>(dieBlocks[0]), static_cast<int>(dieBlocks[1]),
        static_cast<int>(dieBlocks[2]), static_cast<int>(dieBlocks[3]));
    if (MisCompare(AlgorithmTypes::ERASE, static_cast<uint8_t>(mismatch & 0xFF), blk << 12, expected) == 0)
      return OP_ERASE_FAIL;
  }
  if (dp.reserved3 & DevOpt::R3_NO_DIE_RESET_AFTER_ERASE) return OP_OK;
  if (ResetDie() != 0) return OP_ERASE_FAIL;
  return OP_OK;
}
