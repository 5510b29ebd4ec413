// State of a scheme's table read-back during the engine's BBMARK_TABLE scan,
// and the rule that decides it: which socket's table was found in which
// block, and the bad blocks the tables list (bit i of byte b: socket i's
// table lists block b).
//
//   Reset(s)              at BB_InitialHandleBBMark: nothing from an earlier
//                         scan or device set counts
//   Found(dut, block)     socket `dut` took its table from `block`
//   MarkBad(dut, b)       the table lists b; a block number at or beyond the
//                         device is dropped
//   TopBlockOf(s, index, blocks, perBlock, &block)   the block the read-back's
//                         page `index` lies in when it reads `perBlock`
//                         pages of each of the `blocks` top blocks from N-1
//                         down; false past them
//   QueryTopPage0(s, index, blocks, &blk, &page)   BB_TableQueryPage's answer
//                         of a read-back of page 0 of each of the `blocks`
//                         top blocks: 1 and the page, 0 past them
//   Decide(s, info)       no table on any socket: false (the engine falls
//                         back). Otherwise every active socket without one is
//                         failed (event line "Fresh and Reprogram devices are
//                         mixed %x" with the page index the last table came
//                         from, READ at address 0x4242) and the list goes to
//                         the engine's info: true
#pragma once
#include <cstdint>

#include "bbm/BadBlockMgr.h"

namespace bbmcore {

struct TableReadback {
  uint8_t* badInfo = nullptr;  // the scheme's m_dev_blocks bytes (host memory)
  uint32_t tableBlock[BadBlockMgr::MAX_SOCKET_NUM] = {};
  bool found[BadBlockMgr::MAX_SOCKET_NUM] = {};
  int foundPage = -1;

  void Reset(const BadBlockMgr& s);
  void Found(uint32_t dut, uint32_t block, int page);
  void MarkBad(const BadBlockMgr& s, uint32_t dut, uint32_t b);
  bool Decide(const BadBlockMgr& s, uint8_t* info);
  static bool TopBlockOf(const BadBlockMgr& s, int index, uint32_t blocks, uint32_t perBlock, uint32_t& block);
  static int QueryTopPage0(const BadBlockMgr& s, int index, uint32_t blocks, int& blk, int& page);
};

// Decide's rule on read-back state a scheme keeps in its own members: bit d
// of `foundMask` set when socket d took a table, `foundPage` -1 when none did,
// `badInfo` the scheme's m_dev_blocks bytes.
bool DecideMixed(const BadBlockMgr& s, uint8_t* info, const uint8_t* badInfo, int foundPage, uint32_t foundMask);

}  // namespace bbmcore
