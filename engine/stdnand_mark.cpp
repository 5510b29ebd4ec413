// One-time work of the first Program on new parts: new bad-block marks,
// filled or marked factory bad blocks, the scheme's pre-programmed blocks;
// and the free-page tables the program path skips by.
#include <cstdlib>
#include <cstring>

#include "engine/host_buf.h"
#include "engine/stdnand.h"
#include "frame/LM_Phapi.h"
#include "platform/kernel.h"

using platform::kernel::DebugPrintf;

namespace {

// Programs bad-block marks and scheme-owned blocks into the parts, and records which image pages
// are blank. Sockets are handled as bit masks, bit i for DUT i, and a die has to be selected with
// SwitchToDie before its die-relative block numbers are addressed. The lists that
// AddNewBadBlocksToTable merges into a table are the same ones WriteNewBadBlocks programs.
// PreProgVeriBlocks deselects the sectors it takes over and flags them, and
// PreProgVeriBlocksFlagRestore uses those flags to select them again. CheckBlockFreePages works
// from image data alone and touches no part.
const char kFile[] = "..\\stdnand";

// Page bytes of the mark written by MarkBadBlock (spare bytes 5, 21, 37, 53).
constexpr uint32_t kMarkBytes[] = {2053, 2069, 2085, 2101};

// Each block the set-up scan found bad on a socket, die by die:
// f(block, die-relative blocks, mask of the DUTs it is bad on), false when
// the host stopped the work.
template <typename F>
void ForEachScannedBadBlock(StdNand& e, F f) {
  const uint32_t dies = e.DieCount();
  for (uint32_t d = 0; d < dies; ++d) {
    e.SwitchToDie(d, nullptr);
    // last_block is inclusive and is cut to the table's last index. With 2048 device blocks, a
    // last_block of 4095 becomes 2047.
    const uint32_t last = e.m_pDieInfo[d].last_block < e.m_DevBlocks ? e.m_pDieInfo[d].last_block : e.m_DevBlocks - 1;
    for (uint32_t b = e.m_pDieInfo[d].first_block; b <= last; ++b) {
      // One byte per block, one bit per DUT: 0x05 means bad on DUT 0 and DUT 2, and 0 means good
      // on all of them.
      const uint8_t bad = e.m_PrimaryBadBlockInfo_p[b];
      if (bad == 0) continue;
      uint32_t dieBlocks[StdNand::MAX_SOCKET_NUM];
      e.BlockNumTranslate(b, nullptr, dieBlocks, nullptr);
      if (!f(b, dieBlocks, bad)) return;
    }
  }
}

}  // namespace

// Bits are ORed in, so a block listed twice or already found bad changes nothing: DUT 2 added to
// an entry of 0x01 gives 0x05. An out-of-range block number ends the merge, and the entries merged
// before it stay in the table.
void StdNand::AddNewBadBlocksToTable(uint8_t* table) {
  const uint16_t active = ActiveMask();
  for (unsigned i = 0; i < MAX_SOCKET_NUM; ++i) {
    if (!(active & (1u << i)) || m_pMarkBadBlks[i] == nullptr) continue;
    for (int j = 0; j < m_pMarkBadCnt[i]; ++j) {
      const uint32_t b = m_pMarkBadBlks[i][j];
      if (b >= m_DevBlocks) {
        Throw(TC_ASSERT, __LINE__, kFile, "assert failed: nBlockNum<m_DevBlocks");
        return;
      }
      table[b] = static_cast<uint8_t>(table[b] | (1u << i));
    }
  }
}

// Programs m_pMarkPageBuf into the first pages of each listed block, one DUT at a time, because
// the lists differ per DUT. A failed reset, a block number out of range or a stop all come back as
// OP_PROGRAM_FAIL.
int StdNand::WriteNewBadBlocks() {
  NANDHardwareAPI& hw = *m_nand_api_p;
  DebugPrintf("StdNand::WriteNewBadBlocks(): Marking New Bad Blocks:");
  if (ResetDevice()) {
    Throw(TC_JOB_SETUP, __LINE__, kFile, "Unknown error calling ResetDie");
    return OP_PROGRAM_FAIL;
  }
  // A page count beyond the block would write the mark into the next block.
  const uint32_t pages =
      m_MarkPageCnt <= 0 ? 0 : (static_cast<uint32_t>(m_MarkPageCnt) < m_PagesPerBlk ? m_MarkPageCnt : m_PagesPerBlk);
  const uint32_t polls = m_pDevParms->program_poll_count;
  const uint16_t active = ActiveMask();
  const uint32_t dies = DieCount();
  bool stopped = false;  // the host answered a report with "stop"
  for (unsigned i = 0; i < MAX_SOCKET_NUM && !stopped; ++i) {
    if (!(active & (1u << i)) || m_pMarkBadBlks[i] == nullptr) continue;
    for (int j = 0; j < m_pMarkBadCnt[i] && !stopped; ++j) {
      const uint32_t b = m_pMarkBadBlks[i][j];
      if (b >= m_DevBlocks) {
        Throw(TC_ASSERT, __LINE__, kFile, "assert failed: nBlockNum<m_DevBlocks");
        return OP_PROGRAM_FAIL;
      }
      // The snapshot has to be used here: the primary table already contains the new blocks, so
      // checking that one would skip every mark.
      if (m_pScanSnapshot != nullptr && (m_pScanSnapshot[b] & (1u << i))) continue;  // already bad there
      DebugPrintf("DUT%d-%d, ", static_cast<int>(i), static_cast<int>(b));
      uint32_t dieBlocks[MAX_SOCKET_NUM], dieOfDut[MAX_SOCKET_NUM];
      BlockNumTranslate(b, nullptr, dieBlocks, dieOfDut);
      for (uint32_t d = 0; d < dies && !stopped; ++d) {
        // SwitchToDie also changes m_pinCE, so the pin calls below act on the die chosen here.
        if (!CheckDieExist(d, dieOfDut) || !SwitchToDie(d, dieOfDut)) continue;
        for (uint32_t p = 0; p < pages && !stopped; ++p) {
          // The other DUTs are switched off while CE is high, before the program command starts
          // with CE low.
          hw.PinSet(m_pinCE, PIN_LEVEL_HIGH);
          bool off[MAX_SOCKET_NUM] = {false, false, false, false};
          DisableAllDutsExcept(static_cast<int>(i), off);
          hw.PinSet(m_pinCE, PIN_LEVEL_LOW);
          // A nonzero result means the address phase did not succeed, so no data or confirm
          // command is sent.
          if (BlkAddSet(nandcmd::kProgram, false, b, dieBlocks, p, polls, false)) {
            stopped = true;
          } else {
            PageProgramGang(m_pMarkPageBuf, m_PageWords);
            hw.CmdWrite(nandcmd::kProgramConfirm);
            Spin(10);
            // Ready alone would pass a mark that did not take.
            stopped = DutProgStatusCheck(b, p) != OP_OK;
          }
          hw.PinSet(m_pinCE, PIN_LEVEL_HIGH);
          // This also runs after a stop, so the DUTs flagged in off are active again before the
          // method returns. SocketNumChange is given a number counted from 1, so DUT 0 is passed
          // as 1.
          for (unsigned k = 0; k < MAX_SOCKET_NUM; ++k) {
            if (off[k])
              m_pProgAPI->SocketStateSet(SOCKET_ACTIVE, static_cast<uint16_t>(BadBlockMgr::SocketNumChange(k + 1)));
          }
          hw.PinSet(m_pinCE, PIN_LEVEL_LOW);
        }
      }
    }
  }
  DebugPrintf("\n");
  // The reset is done after a stop too, and its failure is reported even when every mark was
  // written.
  if (ResetDevice()) {
    Throw(TC_JOB_SETUP, __LINE__, kFile, "Unknown error calling ResetDie");
    return OP_PROGRAM_FAIL;
  }
  return stopped ? OP_PROGRAM_FAIL : OP_OK;
}

// Writes zeros to the first two pages of each block the scan found bad, only on the DUTs whose bit
// is set. There is no return value: a failed page simply ends the walk.
void StdNand::FillBadBlock() {
  NANDHardwareAPI& hw = *m_nand_api_p;
  HostBuf page(m_pProgAPI, m_PageBytes);
  uint8_t* buf = page.As();
  if (buf == nullptr) {
    Throw(TC_JOB_SETUP, __LINE__, kFile, "No Enough Memory!");
    return;
  }
  std::memset(buf, 0x00, m_PageBytes);
  // Only the exact answer 1 turns the erase on.
  const bool eraseFirst = m_bb_mgr_p->EraseBadBlockBeforeFillWithZeros() == 1;
  ForEachScannedBadBlock(*this, [&](uint32_t b, uint32_t* dieBlocks, uint8_t bad) {
    if (eraseFirst) {
      BlkAddSet(nandcmd::kErase, false, b, dieBlocks, 0, m_read_timeout, true);
      hw.CmdWrite(nandcmd::kEraseConfirm);
      Spin(100);
    }
    for (unsigned i = 0; i < MAX_SOCKET_NUM; ++i) {
      if (!(bad & (1u << i))) continue;
      // The second test matters only for a block of fewer than two pages, where it keeps the
      // address inside the block.
      for (uint32_t p = 0; p < 2 && p < m_PagesPerBlk; ++p) {
        const int r = PageProgramDut(static_cast<int>(i), b, dieBlocks, p, buf, m_PageWords);
        hw.PinSet(m_pinCE, PIN_LEVEL_HIGH);
        hw.PinSet(m_pinCE, PIN_LEVEL_LOW);
        // Returning false ends the whole walk, including the remaining blocks and dies, not just
        // this block.
        if (r == OP_PROGRAM_FAIL) return false;
      }
    }
    return true;
  });
}

// Writes the same page image to every page of each scanned bad block. The image is 0xFF except for
// the mark bytes, and since programming NAND can only clear bits, just the marks change the cells.
// A device whose main area is not 2048 words is refused, because the mark positions are fixed for
// that layout.
void StdNand::MarkBadBlock() {
  NANDHardwareAPI& hw = *m_nand_api_p;
  if (m_MainWords != 2048) {
    Throw(TC_DEVICE_SETUP, __LINE__, kFile, "MarkBadBlock() can only run with large page device!");
    return;
  }
  HostBuf page(m_pProgAPI, m_PageBytes);
  uint8_t* buf = page.As();
  if (buf == nullptr) {
    Throw(TC_JOB_SETUP, __LINE__, kFile, "No Enough Memory!");
    return;
  }
  std::memset(buf, 0xFF, m_PageBytes);
  for (uint32_t at : kMarkBytes) {
    // A mark beyond the page is left out. With 2112-byte pages all four fit, the last being at
    // 2101.
    if (at < m_PageBytes) buf[at] = 0x00;
  }
  ForEachScannedBadBlock(*this, [&](uint32_t b, uint32_t* dieBlocks, uint8_t bad) {
    for (unsigned i = 0; i < MAX_SOCKET_NUM; ++i) {
      if (!(bad & (1u << i))) continue;
      int r = OP_OK;
      // Only OP_PROGRAM_FAIL ends the page loop; any other result goes on to the next page.
      for (uint32_t p = 0; p < m_PagesPerBlk && r != OP_PROGRAM_FAIL; ++p)
        r = PageProgramDut(static_cast<int>(i), b, dieBlocks, p, buf, m_PageWords);
      hw.PinSet(m_pinCE, PIN_LEVEL_LOW);
      if (r == OP_PROGRAM_FAIL) return false;
    }
    return true;
  });
  ResetDevice();
  // ResetDevice finishes with CE high, so it is driven low again here.
  hw.PinSet(m_pinCE, PIN_LEVEL_LOW);
}

// The image holds each logical block at blk x block bytes, exactly where the
// windows built below tell PageDataGet to find it. The device's sector table
// is not a per-block table (this part's has two entries, the first and the
// last block), so it cannot place a block.
void StdNand::PreProgBlockRange(uint32_t blk, uint64_t* start, uint64_t* size) const {
  // The range is counted in words, and 64-bit arithmetic keeps large devices from wrapping. With
  // 64 pages of 1056 words a block is 67584 words, so block 3 starts at 202752.
  const uint64_t blockWords = static_cast<uint64_t>(m_PagesPerBlk) * m_PageWords;
  *start = blk * blockWords;
  *size = blockWords;
}

// Programs and verifies the blocks the scheme names, ahead of the main pass. Each block is loaded
// from the image or filled with 0xFF, taken out of the program selection, then written and checked
// on each die its DUTs use. The first failure or abort ends the pass, and the flags keep track of
// what was deselected.
int StdNand::PreProgVeriBlocks() {
  const int n = m_bb_mgr_p->GetNumBlocksPreProg();
  if (n <= 0) return OP_OK;
  DebugPrintf("StdNand::PreProgVeriBlocks() %d blocks\n", n);
  SwitchToDie(0, nullptr);
  const char* sizeText = m_pProgAPI->JobInfoStringGet(JOBINFO_IMAGE_SIZE);
  // A missing size text counts as 0, so every entry is then treated as lying past the image.
  const uint64_t imageSize = sizeText != nullptr ? std::strtoull(sizeText, nullptr, 10) : 0;
  const uint32_t bytesPerWord = m_DataWidth / 8;
  const uint32_t blockBytes = m_PageBytes * m_PagesPerBlk;

  // Flags for every entry the scheme may name; entries it adds after
  // Initialize get room here (flags of entries already known are kept).
  const uint32_t needed = static_cast<uint32_t>(n) + 5;
  if (m_pPreProgFlags == nullptr || m_PreProgFlagsCap < needed) {
    uint8_t* flags = static_cast<uint8_t*>(m_pProgAPI->MemAlloc(needed));
    if (flags == nullptr) {
      Throw(TC_JOB_SETUP, __LINE__, kFile, "No enough memory m_pPreProgFlags");
      return OP_PROGRAM_FAIL;
    }
    // The new array is zeroed before the old flags are copied in, so entries added since then
    // start as not deselected.
    std::memset(flags, 0, needed);
    if (m_pPreProgFlags != nullptr) {
      // The copy fits because this branch is reached with an old array only when its capacity is
      // below the new one.
      std::memcpy(flags, m_pPreProgFlags, m_PreProgFlagsCap);
      m_pProgAPI->MemFree(m_pPreProgFlags);
    }
    m_pPreProgFlags = flags;
    m_PreProgFlagsCap = needed;
  }

  HostBuf block(m_pProgAPI, blockBytes);
  uint8_t* buf = block.As();
  if (buf == nullptr) {
    Throw(TC_JOB_SETUP, __LINE__, kFile, "No Enough Memory!");
    return OP_PROGRAM_FAIL;
  }
  // One window and one buffer serve every entry. Only the sector and address fields change per
  // block, and end_data_p points at the last byte, not past it.
  ImagePageInfo window;
  std::memset(&window, 0, sizeof(window));
  window.beg_data_p = buf;
  window.end_data_p = buf + blockBytes - 1;
  window.num_sectors = 1;
  window.host_flag1 = 1;
  window.host_flag2 = 1;
  window.host_flag3 = 1;
  window.xfer_mode = 0;
  window.stream_pos = ImagePageInfo::STREAM_POS_NONE;

  int result = OP_OK;
  const uint32_t dies = DieCount();
  // The count is asked for again each round, so it can outgrow the flag array; that is why i is
  // compared with the capacity before each use of a flag.
  for (uint32_t i = 0; result == OP_OK && static_cast<int>(i) < m_bb_mgr_p->GetNumBlocksPreProg(); ++i) {
    // phys holds a block number per DUT and is handed to BlockNumTranslate below in place of one
    // common number.
    uint32_t phys[MAX_SOCKET_NUM] = {0, 0, 0, 0};
    const int entry = m_bb_mgr_p->GetPreProgBlock(i, phys);
    if (entry < 0) continue;
    const uint32_t blk = static_cast<uint32_t>(entry);
    Post("PreProgVeriBlocks() LogicBlock %d, ImageSize 0x%X", entry, static_cast<unsigned>(imageSize));
    uint64_t start = 0, size = 0;
    PreProgBlockRange(blk, &start, &size);
    // A block this pass deselected earlier (a failed or aborted attempt)
    // is still the scheme's to program.
    const bool ours = i < m_PreProgFlagsCap && m_pPreProgFlags[i] != 0;
    // The end of the block decides. With 135168-byte blocks and an image of 270336 bytes, block 1
    // ends exactly at the image's end and is read, while block 2 is filled with 0xFF.
    if ((start + size) * bytesPerWord > imageSize) {
      std::memset(buf, 0xFF, blockBytes);
    } else {
      // The selection counts only for blocks inside the image; one past it is programmed with 0xFF
      // whatever the map says.
      if (!ours && !m_pProgAPI->SectorSelectedGet(SECTOR_MAP_PROG, blk)) continue;
      uint32_t length = static_cast<uint32_t>(size * bytesPerWord);
      if (length > blockBytes) length = blockBytes;
      void* dst = buf;
      const uint32_t got = m_pProgAPI->ImageBufGet(static_cast<uint32_t>(start * bytesPerWord), &dst, length);
      if (got < length) {
        Throw(TC_DEVICE_SETUP, __LINE__, kFile, "ImageBufGet Failed");
        return OP_PROGRAM_FAIL;
      }
    }
    // The host's windows cover its whole image, past the data file too: a
    // block done here must not be programmed again by the main pass.
    if (!ours && m_pProgAPI->SectorSelectedGet(SECTOR_MAP_PROG, blk)) {
      m_pProgAPI->SectorSelectSet(SECTOR_MAP_PROG, blk, 0);
      m_pProgAPI->SectorMapCommit();
      // Without this flag, a repeated pass would take the block for one the user left out, and the
      // selection could not be restored.
      if (i < m_PreProgFlagsCap) m_pPreProgFlags[i] = 1;
    }
    // An abort here leaves the block deselected but flagged, so a later attempt still programs it.
    if (m_pProgAPI->AbortCheck()) {
      result = OP_ABORTED;
      break;
    }
    // The byte offset can pass 32 bits and is split over two fields. Block 40000 of 135168 bytes
    // lies at 5406720000, stored as high 1 and low 1111752704.
    const uint64_t offset = static_cast<uint64_t>(blk) * blockBytes;
    window.beg_sector = blk;
    window.beg_addr = static_cast<uint32_t>(offset);
    window.beg_addr_hi = static_cast<uint32_t>(offset >> 32);
    uint32_t dieBlocks[MAX_SOCKET_NUM], dieOfDut[MAX_SOCKET_NUM];
    BlockNumTranslate(0xFFFFFFFFu, phys, dieBlocks, dieOfDut);
    SetChipECC(QueryExpOnChipECCState(entry));
    for (uint32_t d = 0; d < dies && result == OP_OK; ++d) {
      if (!CheckDieExist(d, dieOfDut) || !SwitchToDie(d, dieOfDut)) continue;
      // Cleared so that a page pending from earlier work is not taken for one of this block's.
      m_Pending.active = false;
      if (ProgramBlock_Std(window, blk, dieBlocks) != OP_OK) {
        result = OP_PROGRAM_FAIL;
      } else if (ProgStatusCheck() != OP_OK) {
        // The block's last page, before the verify's reads end its status.
        result = OP_PROGRAM_FAIL;
      } else if (VerifyBlock_Std(window, blk, dieBlocks) != OP_OK) {
        result = OP_VERIFY_FAIL;
      }
    }
  }
  if (result != OP_OK) return result;
  // m_bRaised is cleared by OpBegin; if set since, it makes the pass fail even though every block
  // returned OP_OK.
  if (m_bRaised) return OP_PROGRAM_FAIL;
  const int status = ProgStatusCheck();
  if (status != OP_OK) return status;
  SwitchToDie(0, nullptr);
  if (ResetDevice()) return OP_PROGRAM_FAIL;
  m_nand_api_p->PinSet(m_pinCE, PIN_LEVEL_LOW);
  return OP_OK;
}

// Selects again the sectors PreProgVeriBlocks took out, so the next parts get these blocks too.
// Only flagged entries are touched, so a sector the user left out stays out. The scheme's entry
// count is returned whether or not anything changed.
int StdNand::PreProgVeriBlocksFlagRestore() {
  const int n = m_bb_mgr_p != nullptr ? m_bb_mgr_p->GetNumBlocksPreProg() : 0;
  // Flags are only ever set once PreProgVeriBlocks has sized the array.
  if (m_pPreProgFlags == nullptr || m_PreProgFlagsCap == 0) return n;
  bool changed = false;
  for (int i = 0; i < n && static_cast<uint32_t>(i) < m_PreProgFlagsCap; ++i) {
    uint32_t phys[MAX_SOCKET_NUM] = {0, 0, 0, 0};
    const int blk = m_bb_mgr_p->GetPreProgBlock(static_cast<uint32_t>(i), phys);
    if (blk >= 0 && static_cast<uint32_t>(blk) < m_ImgBlocks && m_pPreProgFlags[i]) {
      m_pProgAPI->SectorSelectSet(SECTOR_MAP_PROG, static_cast<uint32_t>(blk), 1);
      m_pPreProgFlags[i] = 0;
      changed = true;
    }
  }
  // One commit covers all the changes, and none is made when no flag was set.
  if (changed) m_pProgAPI->SectorMapCommit();
  return n;
}

// Marks the blank pages of an image block in a bitmap and can also record where its blank tail
// begins. It returns 1 on every path, so the result does not tell whether the tables were filled.
int StdNand::CheckBlockFreePages(ImagePageInfo& window, uint32_t blk) {
  if (blk < m_FreePagesHighWater) {
    ++m_FreePagesHighWater;
    return 1;
  }
  m_FreePagesHighWater = blk;
  if (!m_bSkipFreePages && !m_bSkipLastFreeSpace) return 1;
  // The tables cover the image's blocks only.
  if (blk >= m_ImgBlocks || m_pPageFreeStatus == nullptr || m_pBlockLastFreeSpaceBgnPage == nullptr) return 1;
  const uint32_t bytesPerWord = m_DataWidth / 8;
  for (uint32_t p = 0; p < m_PagesPerBlk; ++p) {
    const uint32_t words = m_bb_mgr_p->NumWordsProgPerPageGet(blk, p);
    DATA_MODE_E mode = BadBlockMgr::DATA_MODE_SHARED;
    uint8_t* data[MAX_SOCKET_NUM] = {nullptr, nullptr, nullptr, nullptr};
    m_bb_mgr_p->PageDataGet(blk, p, mode, data, window);
    // Data that differs per socket, or is absent, cannot be judged by one buffer, so the page
    // keeps its bit unset.
    if (mode == BadBlockMgr::DATA_MODE_PER_SOCKET || data[0] == nullptr) continue;
    const uint8_t* d = data[0];
    const uint32_t bytes = words * bytesPerWord;
    uint32_t k = 0;
    while (k < bytes && d[k] == 0xFF) ++k;
    if (k == bytes) {
      // Pages are numbered across the whole image: block 3, page 5 with 64 pages per block is bit
      // 197, which is bit 5 of byte 24. A page with zero words to program also counts as free.
      const uint32_t bit = blk * m_PagesPerBlk + p;
      m_pPageFreeStatus[bit >> 3] = static_cast<uint8_t>(m_pPageFreeStatus[bit >> 3] | (1u << (bit & 7)));
    }
  }
  if (m_bSkipLastFreeSpace && m_PagesPerBlk != 0) {
    // Walks back from the last page to the first page of the blank tail. If pages 60 to 63 of 64
    // are free, 60 is stored; a wholly blank block stores 0, and a block whose last page holds
    // data leaves its entry untouched.
    uint32_t p = m_PagesPerBlk;
    while (p > 0) {
      const uint32_t bit = blk * m_PagesPerBlk + (p - 1);
      if (!((m_pPageFreeStatus[bit >> 3] >> (bit & 7)) & 1)) break;
      --p;
    }
    if (p < m_PagesPerBlk) m_pBlockLastFreeSpaceBgnPage[blk] = static_cast<uint16_t>(p);
  }
  return 1;
}
