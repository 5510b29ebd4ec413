// Bad-block scan: the factory marks of every block on all active sockets at
// once, the scheme's page-check and table styles, special-mark tables, and
// the image-mark check that keeps marks out of good blocks.
#include <cstdio>
#include <cstring>

#include "engine/host_buf.h"
#include "engine/stdnand.h"
#include "frame/LM_Phapi.h"
#include "platform/kernel.h"

namespace {

// Finds bad blocks by reading marks from the NAND chips and gathers the result in a table with one
// byte per block and one bit per socket. BadBlockMemUpdate drives the scan: depending on the
// detection setting and mark style it runs TableScan or PageCheckScan, which feed page data to the
// bad-block manager, or DefaultScan, which reads each block's mark pages through MarkRead. All
// paths share the gang compare registers, where a set mask bit is ignored and a set result bit
// means that socket mismatched, so each step sets mask and value before it reads.
// CheckImageBadBlkmark works on host data alone and applies the same mark rules to an image.
const char kFile[] = "..\\stdnand";

using platform::kernel::DebugPrintf;

// Odd codes are enough on their own: one matching item proves the block good, so a socket counts
// as bad only if every such item mismatches. The compare code therefore joins their results with
// AND.
bool IsProving(int c) { return c == 1 || c == 3 || c == 5; }
// Even codes must all match, so one mismatch makes the block bad and their results are joined with
// OR.
bool IsRequired(int c) { return c == 2 || c == 4 || c == 6; }
bool IsCheck(int c) { return c >= 1 && c <= 6; }

// Compare mask of a check code: set bits are ignored.
uint16_t CodeMask(int c) {
  // Codes 1 and 2 compare the whole item, 3 and 4 the low byte, 5 and 6 the high byte.
  // CheckImageBadBlkmark picks its bytes by the same split, so a change here has to be made there
  // too.
  if (c == 1 || c == 2) return 0x0000;
  if (c == 3 || c == 4) return 0xFF00;
  return 0x00FF;
}

// Every exit of a scan leaves the compare registers at rest and tells the
// host the scan is over.
class ScanStateScope {
 public:
  ScanStateScope(StdNand& nand, FlashProgAPI* api) : m_nand(nand), m_api(api) { m_api->BBScanStateSet(0); }
  ~ScanStateScope() {
    m_nand.CmpMaskSet(m_nand.m_DefaultCompMask);
    m_nand.CmpValueSet(0xFFFF);
    m_api->BBScanStateSet(1);
  }
  // A copy would run the destructor a second time and report the end of the scan to the host
  // twice.
  ScanStateScope(const ScanStateScope&) = delete;
  ScanStateScope& operator=(const ScanStateScope&) = delete;

 private:
  StdNand& m_nand;
  FlashProgAPI* m_api;
};

}  // namespace

// ---------------------------------------------------------------------------
// Mark pages

void StdNand::WorkOutBBMarkPages() {
  // Turns the four option flags into a list of page numbers in the fixed order 0, 1, last but one,
  // last. With 64 pages per block and the flags for page 0 and the last page set, the count
  // becomes 2 and the list starts 0, 63. With none of the flags set, pages 0 and 1 are used.
  const uint32_t r4 = m_pDevParms->reserved4;
  const uint32_t bits[kMaxBBMarkPages] = {DevOpt::R4_MARK_PAGE_0, DevOpt::R4_MARK_PAGE_1, DevOpt::R4_MARK_PAGE_LAST2,
                                          DevOpt::R4_MARK_PAGE_LAST};
  const int pages[kMaxBBMarkPages] = {0, 1, static_cast<int>(m_PagesPerBlk) - 2, static_cast<int>(m_PagesPerBlk) - 1};
  // Gives the entries past the count a defined value, since GetRealBBMarkPage accepts any index up
  // to the array size and not just up to the count.
  for (int i = 0; i < static_cast<int>(kMaxBBMarkPages); ++i) m_BBMarkPage[i] = i;
  if ((r4 & (bits[0] | bits[1] | bits[2] | bits[3])) == 0) {
    m_BBMarkPageCnt = 2;
    m_BBMarkPage[0] = 0;
    m_BBMarkPage[1] = 1;
    return;
  }
  m_BBMarkPageCnt = 0;
  for (unsigned k = 0; k < kMaxBBMarkPages; ++k)
    if (r4 & bits[k]) m_BBMarkPage[m_BBMarkPageCnt++] = pages[k];
}

// A negative count means the list has not been worked out yet. The first caller builds it and
// later calls reuse it, so the count must go negative again before changed options take effect.
// The block argument plays no part: all blocks share one list.
int StdNand::GetBBMarkPages(int) {
  if (m_BBMarkPageCnt < 0) WorkOutBBMarkPages();
  return m_BBMarkPageCnt;
}

// Maps an index, not a page number, to the page to read. An index outside the array is logged and
// handed back unchanged, so callers should stay below GetBBMarkPages.
int StdNand::GetRealBBMarkPage(int, int i) {
  if (m_BBMarkPageCnt < 0) WorkOutBBMarkPages();
  if (i < 0 || i >= static_cast<int>(kMaxBBMarkPages)) {
    DebugPrintf("GetRealBBMarkPage non right condition met!\n");
    return i;
  }
  return m_BBMarkPage[i];
}

// ---------------------------------------------------------------------------
// Scan

int StdNand::BadBlockMemUpdate(uint8_t* table) {
  // Returns 0 when the table was filled and the final reset succeeded, otherwise 1. The scheme
  // scans return nothing; whether they worked shows only when BB_GetBadBlockInfo is asked for the
  // table afterwards.
  FlashProgAPI* api = m_pProgAPI;
  BadBlockMgr* bbm = m_bb_mgr_p;
  DebugPrintf("StdNand::BadBlockMemUpdate(): mark offset #%d, byte swap %d\n", static_cast<int>(m_BadBlkmarkOffset),
              static_cast<int>(api->HWFeatureGet(HWFEATURE_BYTE_SWAP)));
  // Must come before the first early return, so that each path out of here restores the registers
  // and signals the end.
  ScanStateScope scope(*this, api);
  Spin(5000);
  if (ResetDevice() != 0) return 1;
  SetChipECC(0);
  bbm->BB_InitialHandleBBMark();

  // Stays true when detection is off, when the style is the default one, or when a scheme gave no
  // table and fallback is allowed. Detection value 1 forbids the fallback and fails the scan;
  // other nonzero values reset the device and go on to DefaultScan.
  bool runDefault = true;
  if (m_BBDetection != 0) {
    m_nand_api_p->PinSet(m_pinCE, PIN_LEVEL_LOW);
    if (m_BBMarkStyle == BadBlockMgr::BBMARK_TABLE)
      TableScan();
    else if (m_BBMarkStyle == BadBlockMgr::BBMARK_PAGECHECK)
      PageCheckScan();
    if (m_BBMarkStyle != BadBlockMgr::BBMARK_DEFAULT) {
      // A scheme's ID checks may have dropped sockets. With none left its table would describe
      // nothing, so this is tested before the table is fetched.
      const uint8_t active = static_cast<uint8_t>(ActiveMask());
      if (active == 0) {
        DebugPrintf("No active sockets left!\n");
        return 1;
      }
      if (bbm->BB_GetBadBlockInfo(table) != 0) {
        runDefault = false;
      } else if (m_BBDetection == 1) {
        Post("BB mark style As error met\n");
        // The sockets active now: the scheme's read-back may have failed some itself.
        MisCompare(AlgorithmTypes::BAD_BLOCK_CHECK, static_cast<uint8_t>(ActiveMask()), 0, 0);
        return 1;
      } else {
        Post("Use BBMARK_DEFAULT BB mark style As error met\n");
        if (ResetDevice() != 0) return 1;
      }
    }
  }
  int markFailed = 0;
  if (runDefault) {
    // A result of -1 leaves at once, while 1 is kept until after the closing reset, so a timed-out
    // chip still gets that reset.
    const int r = DefaultScan(table);
    if (r < 0) return 1;  // failed safety identification
    markFailed = r;
  }
  const int resetFailed = ResetDevice();
  return (resetFailed || markFailed) ? 1 : 0;
}

// 0 ok, 1 a mark read timed out, -1 a safety identification failed.
int StdNand::DefaultScan(uint8_t* table) {
  // Walks each die's block range and writes one table byte per block, where bit n stands for DUT
  // index n. The table needs an entry for each block up to the clamped end of the last die.
  const DEVPARMS& dp = *m_pDevParms;
  int marksSinceIdCheck = 0;
  m_nand_api_p->PinSet(m_pinCE, PIN_LEVEL_LOW);
  for (uint32_t die = 0; die < DieCount(); ++die) {
    SwitchToDie(die, nullptr);
    const NandDieInfo& info = m_pDieInfo[die];
    // Keeps the index inside the device when a die's range reaches past it: with last_block 2047
    // and m_DevBlocks 2000 the loop ends at 1999.
    const uint32_t last = info.last_block < m_DevBlocks ? info.last_block : m_DevBlocks - 1;
    for (uint32_t blk = info.first_block; blk <= last; ++blk) {
      if (!m_bNoSafetyIDCheck) {
        // With this option set, a block that follows one with a bad mark goes without its ID
        // check. The counter is cleared here, so a single find skips a single check and the next
        // block is checked again unless it follows another find.
        if ((dp.reserved4 & DevOpt::R4_RESEND_STATUS_CMD) && marksSinceIdCheck != 0) {
          marksSinceIdCheck = 0;
        } else {
          char prefix[128];
          std::snprintf(prefix, sizeof prefix,
                        "StdNand::BadBlockMemUpdate(): ID read failed at blk=%d on socket(s): ", static_cast<int>(blk));
          if (IDCheckNoDieSwitch(prefix) == 0) return -1;
        }
      }
      uint32_t phys[MAX_SOCKET_NUM];
      BlockNumTranslate(blk, nullptr, phys, nullptr);
      uint8_t mask = 0;
      const int pages = GetBBMarkPages(static_cast<int>(blk));
      for (int i = 0; i < pages; ++i) {
        const int page = GetRealBBMarkPage(static_cast<int>(blk), i);
        bool failed = false;
        const uint16_t bad = MarkRead(blk, phys, static_cast<uint32_t>(page), &failed);
        // The host answered the timeout with "stop": the scan ends here.
        if (failed) {
          SetDutsState(0xFF);
          return 1;
        }
        if (bad != 0) ++marksSinceIdCheck;
        // One bad mark page is enough. If page 0 gives 0x1 and page 1 gives 0x4, the block's entry
        // is 0x5: bad on two sockets, good on the other two.
        mask |= static_cast<uint8_t>(bad & 0xF);
      }
      // Initial bad blocks are those of the set-up scan; filling again at
      // power-down would program the same pages twice.
      if (m_bFill00InitialBB && mask != 0 && table == m_PrimaryBadBlockInfo_p) FillMarkPagesWithZero(blk, phys, mask);
      table[blk] = mask;
    }
    SetDutsState(0xFF);
  }
  return 0;
}

// Reads the mark of one page on all sockets together and returns a bit per bad socket. A timeout
// sets *failed and returns 0, so the caller must look at the flag before it takes 0 for good.
uint16_t StdNand::MarkRead(uint32_t blk, const uint32_t* phys, uint32_t page, bool* failed) {
  const DEVPARMS& dp = *m_pDevParms;
  BadBlockMgr* bbm = m_bb_mgr_p;
  const bool twoCycle = (dp.reserved2 & (DevOpt::R2_TWO_CYCLE_READ | DevOpt::R2_REREAD_IRQ_MASK_DATA)) != 0;
  const bool special = bbm->HasSpecialBBmark() != 0;
  // The spare-read command counts columns from the start of the spare area, the two-cycle read
  // from the start of the page, hence the added main words: with 2048 main words and mark offset 0
  // the column is 2048. Special tables describe the spare area from its first item, so they start
  // at offset 0.
  const uint32_t column = (special ? 0 : m_BadBlkmarkOffset) + (twoCycle ? m_MainWords : 0);
  const uint32_t reportAddr = DeviceAddrCompute(phys[0], page) + column;
  *failed = false;

  if (dp.reserved3 & DevOpt::R3_RESET_BEFORE_MARK_READ) {
    m_nand_api_p->PinSet(m_pinCE, PIN_LEVEL_HIGH);
    m_nand_api_p->PinSet(m_pinCE, PIN_LEVEL_LOW);
    m_nand_api_p->CmdWrite(nandcmd::kReset);
    if (BusyWait(static_cast<int>(m_reset_timeout), AlgorithmTypes::READ, 0, true) != 0) {
      *failed = true;
      return 0;
    }
  }
  m_nand_api_p->CmdWrite(twoCycle ? nandcmd::kRead : nandcmd::kReadSpare);
  if (dp.reserved2 & DevOpt::R2_CE_PULSE_AFTER_CMD) {
    m_nand_api_p->PinSet(m_pinCE, PIN_LEVEL_HIGH);
    m_nand_api_p->PinSet(m_pinCE, PIN_LEVEL_LOW);
  }
  uint32_t rows[MAX_SOCKET_NUM];
  // The same logical block can sit at a different physical block on each socket, so every socket
  // gets its own row address.
  for (unsigned i = 0; i < MAX_SOCKET_NUM; ++i) rows[i] = phys[i] * m_PagesPerBlk + page;
  AddrCyclesWrite(rows, column, false);
  if (twoCycle) m_nand_api_p->CmdWrite(nandcmd::kReadConfirm);
  if (BusyWait(static_cast<int>(m_read_timeout), AlgorithmTypes::READ, static_cast<int>(reportAddr), true) != 0) {
    *failed = true;
    return 0;
  }
  Spin(10);
  // A status command sent during the wait would leave the chip putting out status. Repeating the
  // read command returns it to data output without a new address.
  if (twoCycle) {
    m_nand_api_p->CmdWrite(nandcmd::kRead);
    if (dp.reserved2 & DevOpt::R2_REREAD_IRQ_MASK_DATA) m_nand_api_p->CmdWrite(nandcmd::kReadConfirm);
  } else {
    m_nand_api_p->CmdWrite(nandcmd::kReadSpare);
  }

  // Setting the default first means the mask saved here, and restored after the compare, is not
  // one left over from an earlier step.
  CmpMaskSet(m_DefaultCompMask);
  const uint16_t saved = CmpMaskGet();
  uint16_t markMask = m_BBMarkCompMask;
  if (m_DataWidth == 16 && m_bUse8BitBadBlockMarking)
    markMask = m_pProgAPI->HWFeatureGet(HWFEATURE_BYTE_SWAP) ? 0xFF00 : 0x00FF;
  CmpMaskSet(markMask);
  // Normally a value that differs from FF marks a bad block. With this option only 00 does, so the
  // compare value becomes 0 and a mismatch then means good.
  const bool zeroMeansBad = (dp.reserved4 & DevOpt::R4_BAD_ONLY_IF_00) != 0;
  CmpValueSet(zeroMeansBad ? 0x0000 : 0xFFFF);
  m_nand_api_p->SetDataPins(0xFFFF, true);

  uint16_t bad;
  if (special)
    bad = SpecialBBmarkCompare(bbm->GetSpecialBBmark());
  else if (m_DataWidth == 16 && m_MainWords < 1024)
    bad = SpecialBBmarkCompare(default_BBmark_16bitsmallpage);
  else
    bad = m_nand_api_p->GangRead();
  bad &= 0xF;
  // Inverts the meaning and drops inactive sockets, whose bits the inversion could set. With all
  // four active and only DUT index 1 reading 00, the gang read gives 0xD and this yields 0x2.
  if (zeroMeansBad) bad = static_cast<uint16_t>(~bad & ActiveMask() & 0xF);
  CmpMaskSet(saved);

  for (unsigned i = 0; i < MAX_SOCKET_NUM; ++i) {
    if (!(bad & (1u << i))) continue;
    uint16_t value = m_nand_api_p->DutReadRegGet(i);
    if (m_DataWidth == 8) value &= 0xFF;
    if (value != 0)
      DebugPrintf("StdNand::BadBlockMemUpdate(): read 0x%X on blk %d, page %d on DUT%d\n", value, static_cast<int>(blk),
                  static_cast<int>(page), static_cast<int>(i + 1));
  }
  return bad;
}

void StdNand::FillMarkPagesWithZero(uint32_t blk, uint32_t* phys, uint8_t badMask) {
  // Programs whole pages of zeros, main area included, into the mark pages of each bad socket.
  // Sockets are done one at a time because badMask may name only some of them. A program failure
  // ends the filling for the remaining sockets as well.
  HostBuf zeros(m_pProgAPI, m_PageBytes);
  if (zeros.As<uint8_t>() == nullptr) {
    Throw(TC_JOB_SETUP, __LINE__, kFile, "No Enough Memory!");
    return;
  }
  std::memset(zeros.As<uint8_t>(), 0, m_PageBytes);
  const int pages = GetBBMarkPages(static_cast<int>(blk));
  for (unsigned dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
    if (!(badMask & (1u << dut))) continue;
    for (int i = 0; i < pages; ++i) {
      const int page = GetRealBBMarkPage(static_cast<int>(blk), i);
      if (PageProgramDut(static_cast<int>(dut), blk, phys, static_cast<uint32_t>(page), zeros.As<uint8_t>(),
                         m_PageWords) == OP_PROGRAM_FAIL)
        return;
    }
  }
}

// 0 ok, 1 failed (a debug line names the call).
int StdNand::PageRead(uint32_t blk, uint32_t* phys, uint32_t page) {
  // Opens one page so that the caller can clock its words out with GangRead from column 0. Nothing
  // may address the chips between a successful return and the last of those reads.
  if (page >= m_PagesPerBlk) {
    Throw(TC_ADDR_RANGE, __LINE__, kFile, nullptr);
    return 1;
  }
  const DEVPARMS& dp = *m_pDevParms;
  if (dp.reserved2 & (DevOpt::R2_TWO_CYCLE_READ | DevOpt::R2_REREAD_IRQ_MASK_DATA)) {
    if (BlkAddSet(nandcmd::kRead, false, blk, phys, page, m_read_timeout, false) != 0) {
      DebugPrintf("StdNand::BadBlockMemUpdate(): BlkAddSet failed\n");
      return 1;
    }
    m_nand_api_p->CmdWrite(nandcmd::kReadConfirm);
    if (BusyWait(static_cast<int>(m_read_timeout), AlgorithmTypes::READ, static_cast<int>(DeviceAddrCompute(blk, page)),
                 true) != 0) {
      DebugPrintf("StdNand::BadBlockMemUpdate(): BusyWait failed\n");
      return 1;
    }
    m_nand_api_p->CmdWrite(nandcmd::kRead);
    Spin(10);
    return 0;
  }
  if (BlkAddSet(nandcmd::kRead, true, blk, phys, page, m_read_timeout, false) != 0) {
    DebugPrintf("StdNand::BadBlockMemUpdate(): BlkAddSet failed\n");
    return 1;
  }
  return 0;
}

void StdNand::TableScan() {
  FlashProgAPI* api = m_pProgAPI;
  BadBlockMgr* bbm = m_bb_mgr_p;
  // Reads the pages the bad-block manager asks for and gives it one full page per socket to
  // interpret. Any failure just ends the loop; the manager then decides whether it has a usable
  // table.
  const uint32_t bytes = m_PageWords * 2;
  HostBuf b0(api, bytes), b1(api, bytes), b2(api, bytes), b3(api, bytes);
  uint16_t* buffers[MAX_SOCKET_NUM] = {b0.As<uint16_t>(), b1.As<uint16_t>(), b2.As<uint16_t>(), b3.As<uint16_t>()};
  for (uint16_t* b : buffers) {
    if (b == nullptr) {
      Throw(TC_JOB_SETUP, __LINE__, kFile, "No enough memory allocated\n");
      return;
    }
  }
  // Caps the loop at the number of pages in the device. The 64-bit product cannot overflow for
  // 32-bit factors.
  const uint64_t maxPages = static_cast<uint64_t>(m_PagesPerBlk) * m_DevBlocks;
  // The page count is asked for again on each pass, so it may change as results are analysed.
  for (int k = 0; static_cast<uint64_t>(k) < maxPages && k < bbm->BB_TableGetNumPages(); ++k) {
    int blk = 0, page = 0;
    bbm->BB_TableQueryPage(k, blk, page);
    uint32_t phys[MAX_SOCKET_NUM], dieOfDut[MAX_SOCKET_NUM];
    BlockNumTranslate(static_cast<uint32_t>(blk), nullptr, phys, dieOfDut);
    SwitchToDie(dieOfDut[0], nullptr);
    if (!m_bNoSafetyIDCheck) {
      char prefix[128];
      std::snprintf(prefix, sizeof prefix,
                    "StdNand::BadBlockMemUpdate() BBMARK_TABLE : ID read failed at pageindex=%d on socket(s): ", k);
      if (IDCheckNoDieSwitch(prefix) == 0) break;
    }
    SwitchToDie(dieOfDut[0], nullptr);
    if (PageRead(static_cast<uint32_t>(blk), phys, static_cast<uint32_t>(page)) != 0) break;
    for (uint32_t w = 0; w < m_PageWords; ++w) {
      // One gang read clocks the next word out of all chips at once; the per-DUT registers then
      // hold each socket's value and must be emptied before the next read.
      m_nand_api_p->GangRead();
      for (unsigned i = 0; i < MAX_SOCKET_NUM; ++i) buffers[i][w] = m_nand_api_p->DutReadRegGet(i);
    }
    if (bbm->BB_TableAnalyzeResult(k, buffers) == 0) break;
  }
}

void StdNand::PageCheckScan() {
  FlashProgAPI* api = m_pProgAPI;
  BadBlockMgr* bbm = m_bb_mgr_p;
  const DEVPARMS& dp = *m_pDevParms;
  // Compares chosen pages of each block with data supplied by the manager. Unlike TableScan it
  // hands over no page contents, only a word of mismatch bits per position, so all sockets share
  // one result buffer.
  const uint32_t bytes = m_PageWords * 2;
  HostBuf compData(api, bytes), compMask(api, bytes), compResult(api, bytes);
  if (compData.As<uint16_t>() == nullptr) {
    Throw(TC_JOB_SETUP, __LINE__, kFile, "NO enough memory for pcompdata\n");
    return;
  }
  if (compMask.As<uint16_t>() == nullptr) {
    Throw(TC_JOB_SETUP, __LINE__, kFile, "NO enough memory for pcompmask\n");
    return;
  }
  if (compResult.As<uint16_t>() == nullptr) {
    Throw(TC_JOB_SETUP, __LINE__, kFile, "NO enough memory for pcompresult\n");
    return;
  }
  uint16_t* expected = compData.As<uint16_t>();
  uint16_t* masks = compMask.As<uint16_t>();
  uint16_t* results = compResult.As<uint16_t>();
  for (uint32_t die = 0; die < DieCount(); ++die) {
    SwitchToDie(die, nullptr);
    const NandDieInfo& info = m_pDieInfo[die];
    const uint32_t last = info.last_block < m_DevBlocks ? info.last_block : m_DevBlocks - 1;
    for (uint32_t blk = info.first_block; blk <= last; ++blk) {
      if (!m_bNoSafetyIDCheck) {
        if (dp.reserved2 & DevOpt::R2_CE_PULSE_BEFORE_SAFETY_ID) {
          m_nand_api_p->PinSet(m_pinCE, PIN_LEVEL_HIGH);
          m_nand_api_p->PinSet(m_pinCE, PIN_LEVEL_LOW);
        }
        char prefix[128];
        std::snprintf(prefix, sizeof prefix,
                      "StdNand::BadBlockMemUpdate() BBMARK_PAGECHECK: ID read failed at blk=%d on socket(s): ",
                      static_cast<int>(blk));
        if (IDCheckNoDieSwitch(prefix) == 0) return;
      }
      uint32_t phys[MAX_SOCKET_NUM];
      BlockNumTranslate(blk, nullptr, phys, nullptr);
      for (int j = 0; j < static_cast<int>(m_PagesPerBlk) && j < bbm->BB_MarkGetNumPages(static_cast<int>(blk)); ++j) {
        int page = 0;
        // Refilled for each page, as the query may change only some words. Words it leaves alone
        // must read FFFF in every bit, because a zero mask ignores nothing.
        std::memset(expected, 0xFF, bytes);
        std::memset(masks, 0, bytes);
        bbm->BB_MarkQueryPage(j, static_cast<int>(blk), page, expected, masks);
        if (PageRead(blk, phys, static_cast<uint32_t>(page)) != 0) return;
        for (uint32_t k = 0; k < m_PageWords; ++k) {
          CmpMaskSet(masks[k]);
          CmpValueSet(expected[k]);
          results[k] = m_nand_api_p->GangRead();
        }
        const uint16_t r = bbm->BB_MarkAnalyzePageResult(j, static_cast<int>(blk), results);
        // An active socket named in the high byte ends the page checks of the
        // whole scan; the scheme's table is the result from here on.
        if ((r >> 8) & ActiveMask()) return;
      }
    }
  }
}

// ---------------------------------------------------------------------------
// Special-mark tables

uint16_t StdNand::SpecialBBmarkCompare(const BadBlockMgr::SpecialBBmark* codes) {
  // Walks the spare items in step with the code table and returns a bit per bad socket. The caller
  // must have opened the page at the column of the table's first item and set the compare value;
  // only flag mode sets its own value here.
  FlashProgAPI* api = m_pProgAPI;
  const uint16_t savedMask = CmpMaskGet();
  bool flagMode = false;
  uint32_t v = 0;
  // In flag mode the setup names the value that marks a bad block, so a match is bad and readItem
  // inverts the result: a mismatch of 0xD becomes 0x2.
  if (api->SFValueGet("Bad Block Flag Type", &v) && v != 0) {
    uint32_t flag = 0;
    if (!api->SFValueGet("Special BB flag", &flag)) {
      Throw(TC_DEVICE_SETUP, __LINE__, kFile, "Cannot find Special BB mark");
      return 0;
    }
    CmpValueSet(static_cast<uint16_t>(flag));
    flagMode = true;
  }
  // Puts back the mask found on entry. The value register is left alone only when the very first
  // check clears all sockets; MarkRead sets it anew before its next compare.
  auto finish = [&](uint16_t result, bool restoreValue) {
    CmpMaskSet(savedMask);
    if (restoreValue) CmpValueSet(0xFFFF);
    return result;
  };
  auto readItem = [&](int c) -> uint16_t {
    CmpMaskSet(CodeMask(c));
    const uint16_t mismatch = static_cast<uint16_t>(m_nand_api_p->GangRead() & 0xF);
    return flagMode ? static_cast<uint16_t>(~mismatch & 0xF) : mismatch;
  };
  // A table holds one code per spare item; one without its end code stops there.
  const uint32_t limit = m_SpareWords;
  uint32_t i = 0;
  if (codes == nullptr) return finish(0, true);
  while (i < limit && codes[i] != BadBlockMgr::BBMARK_CODE_END && !IsCheck(codes[i])) {
    // Items without a check still have to be read, since each read moves the chip one column on.
    // Skipping one would compare the next code with the wrong item.
    m_nand_api_p->GangRead();
    ++i;
  }
  if (i >= limit || codes[i] == BadBlockMgr::BBMARK_CODE_END) return finish(0, true);
  int c = codes[i++];
  // The first check seeds the result, because an AND needs a starting value taken from a real
  // compare.
  uint16_t bad = readItem(c);
  if (IsProving(c) && bad == 0) return finish(0, false);
  for (; i < limit && codes[i] != BadBlockMgr::BBMARK_CODE_END; ++i) {
    c = codes[i];
    if (IsCheck(c)) {
      // With two proving codes, mismatches of 0x3 and then 0x1 leave 0x1: the second item cleared
      // bit 1. With a required code as the second one, mismatches of 0x1 and 0x4 add up to 0x5.
      const uint16_t m = readItem(c);
      if (IsProving(c))
        bad &= m;
      else
        bad |= m;
    } else {
      m_nand_api_p->GangRead();
    }
    if (flagMode) {
      uint16_t live = 0;
      for (unsigned d = 0; d < MAX_SOCKET_NUM; ++d)
        if (api->SocketStateGet(static_cast<uint16_t>(4 - d)) == SOCKET_ACTIVE) live |= static_cast<uint16_t>(1u << d);
      bad &= live;
    }
    if (IsProving(c) && bad == 0) return finish(0, true);
  }
  return finish(bad, true);
}

// ---------------------------------------------------------------------------
// Image marks

void StdNand::CheckImageBadBlkmark(uint32_t words, uint8_t** data, DATA_MODE_E mode, uint32_t blk, uint32_t page,
                                   const BadBlockMgr::SpecialBBmark* codes) {
  // Data without a spare part holds no marks to check. The words count covers main and spare items
  // together, and all offsets below are in bytes.
  if (m_bImageMarksChecked || words <= m_MainWords) return;
  const uint32_t bpw = m_DataWidth / 8u;
  const uint32_t spare = m_MainWords * bpw;
  const uint32_t end = words * bpw;  // bytes of page data given
  const bool perSocket = mode == BadBlockMgr::DATA_MODE_PER_SOCKET;
  // Shared mode: pointer 0 serves every socket.
  const unsigned first = 0, count = perSocket ? MAX_SOCKET_NUM : 1;
  for (unsigned s = first; s < first + count; ++s) {
    const uint8_t* p = data[s];
    // In per-socket mode a socket may have no data of its own.
    if (p == nullptr) continue;
    if (codes != nullptr) {
      bool decided = false, bad = false, sawRequired = false;
      int i = 0;
      for (;; ++i) {
        const int c = codes[i];
        const uint32_t off = spare + static_cast<uint32_t>(i) * bpw;
        if (c == BadBlockMgr::BBMARK_CODE_END || static_cast<uint32_t>(i) >= m_SpareWords || off + bpw > end) break;
        // Passing over an item needs no read here, as the offset comes from the index.
        if (!IsCheck(c)) continue;
        bool erased;
        if (c == 1 || c == 2)
          erased = bpw == 2 ? (p[off] == 0xFF && p[off + 1] == 0xFF) : p[off] == 0xFF;
        else if (c == 3 || c == 4)
          erased = p[off + bpw - 1] == 0xFF;
        else
          erased = p[off] == 0xFF;
        if (IsRequired(c)) sawRequired = true;
        // The first item that settles the matter wins: an erased proving item means good, a
        // required item that is not erased means bad.
        if (IsProving(c) && erased) {
          decided = true;
          break;
        }
        if (IsRequired(c) && !erased) {
          decided = bad = true;
          break;
        }
      }
      // With required items seen and no decision, all of them were erased and the mark is good.
      // With none seen, no proving item was erased and the mark counts as bad.
      if (!decided) bad = !sawRequired;
      if (bad) {
        char text[160];
        if (perSocket)
          std::snprintf(text, sizeof text,
                        "Datafile has invalid bad block mark: blk=%d, page=%d skt=%d BBmark != NULL i =  %d\n",
                        static_cast<int>(blk), static_cast<int>(page), static_cast<int>(4 - s), i);
        else
          std::snprintf(text, sizeof text,
                        "Datafile has invalid bad block mark: blk=%d, page=%d BBmark != NULL i =  %d\n",
                        static_cast<int>(blk), static_cast<int>(page), i);
        m_pProgAPI->EventLogPost(text);
        Throw(TC_JOB_SETUP, __LINE__, kFile, text);
        return;
      }
      continue;
    }
    bool good = true;
    uint32_t adjusted = 0;
    if (m_DataWidth == 8) {
      const uint32_t off = spare + m_BadBlkmarkOffset;
      // A mark position beyond the data given is not judged and counts as good.
      if (off < end) good = p[off] == 0xFF;
    } else if (!m_bUse8BitBadBlockMarking) {
      const uint32_t off = spare + m_BadBlkmarkOffset;
      if (off + 1 < end) {
        const uint16_t value = static_cast<uint16_t>(p[off] << 8 | p[off + 1]);
        // The mask names ignored bits, so its inverse names those that must be 1. With mask
        // 0xFF00, value 0x12FF passes and 0xFF12 does not.
        const uint16_t need = static_cast<uint16_t>(~m_BBMarkCompMask);
        good = (value & need) == need;
      }
    } else {
      // The offset counts words here, and byte swap selects the low byte, which is the second one
      // in the file: offset 5 gives byte 10, or 11 with swap. This is the same byte that MarkRead
      // compares for 8-bit marking.
      adjusted = 2 * m_BadBlkmarkOffset + (m_pProgAPI->HWFeatureGet(HWFEATURE_BYTE_SWAP) ? 1 : 0);
      const uint32_t off = spare + adjusted;
      if (off < end) good = p[off] == 0xFF;
    }
    if (!good) {
      Post("Datafile has invalid bad block mark: blk=%d, page=%d\n", static_cast<int>(blk), static_cast<int>(page));
      char text[160];
      std::snprintf(text, sizeof text,
                    "m_DataWidth = %d, m_bUse8BitBadBlockMarking = %d, adjustedBBMarkOffset = %d, m_BadBlkmarkOffset = "
                    "%d\n",
                    m_DataWidth, m_bUse8BitBadBlockMarking ? 1 : 0, static_cast<int>(adjusted),
                    static_cast<int>(m_BadBlkmarkOffset));
      m_pProgAPI->EventLogPost(text);
      Throw(TC_JOB_SETUP, __LINE__, kFile, text);
      return;
    }
  }
}
