// Verify and read paths: the CPU-driven and state-machine compares of a host
// window with their bit-error allowances, and the read-back of one socket.
#include <cstring>

#include "engine/block_walk.h"
#include "engine/stdnand.h"
#include "frame/LM_Phapi.h"
#include "platform/bus.h"
#include "platform/cpu.h"
#include "platform/kernel.h"

using platform::kernel::DebugPrintf;

namespace {

// Passed with the line number to each Throw in this unit.
const char kFile[] = "..\\stdnand";

// A bit-error budget at or above this value counts as no limit: the processor-driven verify raises
// an error only for smaller ones.
constexpr uint32_t kNoBudget = 0x0FFFFFFF;

// Here k counts words, not bytes, and the high byte comes first: bytes 0x12 0x34 at the start of
// the buffer give 0x1234 for k = 0.
inline uint16_t Be16(const uint8_t* p, uint32_t k) { return static_cast<uint16_t>(p[2 * k] << 8 | p[2 * k + 1]); }

inline int Pop16(uint32_t v) { return __builtin_popcount(v & 0xFFFF); }

}  // namespace

// ---------------------------------------------------------------------------
// Shared pieces

int StdNand::PageReadCmd(uint32_t blk, uint32_t* phys, uint32_t page, uint32_t busyAddr, bool irqMask, bool reread) {
  // Returns 0 once the page is ready to be clocked out and 1 on a failure. The caller must read
  // the data next, since this only brings the part to data output.
  NANDHardwareAPI& hw = *m_nand_api_p;
  const uint32_t r2 = m_pDevParms->reserved2;
  // With neither option set, BlkAddSet gets the whole read in one call, and busyAddr, irqMask and
  // reread have no effect.
  if (!(r2 & (DevOpt::R2_TWO_CYCLE_READ | DevOpt::R2_REREAD_IRQ_MASK_DATA))) {
    return BlkAddSet(nandcmd::kRead, true, blk, phys, page, m_read_timeout, false) ? 1 : 0;
  }
  // Interrupts stay off only from the address cycles to the confirm command, so nothing can come
  // between the two halves of the sequence.
  const uint32_t irq = irqMask ? platform::CpuIrqDisable() : 0;
  const int failed = BlkAddSet(nandcmd::kRead, false, blk, phys, page, m_read_timeout, false);
  if (!failed) hw.CmdWrite(nandcmd::kReadConfirm);
  // Restored before the failure return and before the busy wait: an address failure must not leave
  // interrupts off, and the wait can take as long as m_read_timeout.
  if (irqMask) platform::CpuIrqRestore(irq);
  if (failed) return 1;
  if (BusyWait(static_cast<int>(m_read_timeout), AlgorithmTypes::READ, static_cast<int>(busyAddr), true)) return 1;
  // On a NAND part, a bare read command brings back data output after status polling. Without it,
  // the following bus reads could return status instead of page data.
  hw.CmdWrite(nandcmd::kRead);
  if (reread && (r2 & DevOpt::R2_REREAD_IRQ_MASK_DATA)) hw.CmdWrite(nandcmd::kReadConfirm);
  Spin(10);
  return 0;
}

bool StdNand::CpuPathOnly() {
  return (m_pDevParms->reserved4 & DevOpt::R4_FORCE_STD_MODE) || !m_nand_api_p->SpeedUpInstalled();
}

// No job info reads as HOST_OP_NONE, so callers can compare the answer without a null check of
// their own.
uint32_t StdNand::HostOpGet() {
  const JOB_INFO* info = m_pProgAPI->JobInfoGet();
  return info != nullptr ? info->host_op : HOST_OP_NONE;
}

// Under a host read the limit is the count of blocks read. In all other cases, a missing job info
// included, it is the count of blocks programmed.
uint32_t StdNand::CompareBlocksGet() {
  return HostOpGet() == HOST_OP_READ ? m_bb_mgr_p->NumBlocksReadGet() : m_bb_mgr_p->NumBlocksProgGet();
}

// The answer is a DUT mask that steers the callers. Zero means skip the page, 0xFF means compare
// with the DUT selection as it stands, and anything else is passed to SetDutsState for this one
// page and undone afterwards.
uint8_t StdNand::PageDataFetch(ImagePageInfo& window, uint32_t blk, uint32_t page, uint32_t* len, DATA_MODE_E* mode,
                               uint8_t** data) {
  *len = m_bb_mgr_p->NumWordsProgPerPageGet(blk, page);
  *mode = BadBlockMgr::DATA_MODE_SHARED;
  // Cleared first, so a socket without data keeps a null pointer, which PageVerifySet takes as an
  // erased page.
  for (unsigned i = 0; i < MAX_SOCKET_NUM; ++i) data[i] = nullptr;
  m_bb_mgr_p->PageDataGet(blk, page, *mode, data, window);
  if (!NoBlockDataCheck(*mode, data)) return 0;
  return CheckDutlife(*mode, data);
}

// Shared data goes to one compare of all sockets against data[0], otherwise each socket is
// compared with its own buffer. The length is in words of the device's width, not bytes.
int StdNand::PageReadCompare(uint32_t blk, uint32_t* phys, uint32_t page, DATA_MODE_E mode, uint8_t* const* data,
                             uint32_t words) {
  const bool irqMask = (m_pDevParms->reserved4 & DevOpt::R4_IRQ_MASK_VERIFY_READ) != 0;
  // A failed read command gives a code other than OP_VERIFY_FAIL. The block loops only test for
  // OP_OK, and their callers turn any other result into OP_VERIFY_FAIL.
  if (PageReadCmd(blk, phys, page, DeviceAddrCompute(blk, page), irqMask)) return OP_NOT_SUPPORTED;
  return mode == BadBlockMgr::DATA_MODE_SHARED ? PageVerifyGang(blk, page, data[0], words)
                                               : PageVerifySet(blk, page, data, words);
}

// A DUT whose state machine timed out failed whether or not its compare bit
// is set: its fail status is recorded as well.
int StdNand::SmFailReport(DEV_OP_E op, uint8_t mask, uint32_t addr, uint16_t data) {
  // The low nibble holds compare failures and the high nibble timeouts, one bit per socket. This
  // picks the sockets that timed out with their compare bit clear: mask 0x31 gives 3 & ~1 = 2, so
  // only socket 1 is recorded here.
  const uint8_t timedOut = static_cast<uint8_t>((mask >> 4) & ~mask & 0xF);
  if (timedOut != 0) {
    if (!LM_Phapi::m_initialized) theLM_Phapi.Initialize();
    theLM_Phapi.SocketFailStatusSet(op, timedOut, addr);
  }
  // A nonzero answer means carry on despite the failure; the callers turn it into OP_OK.
  return MisCompare(op, mask, addr, data);
}

// The page allowance is the smaller of the block's scheme value and m_ErrBitsAllowedInPageSF, so 4
// and 8 give 4. With blockBudgets false, the sockets' block budgets keep what earlier pages left
// of them.
void StdNand::VerifyAllowancesLoad(uint32_t blk, bool blockBudgets) {
  const uint32_t scheme = static_cast<uint32_t>(m_bb_mgr_p->ErrorBitsAllowedPerPage(static_cast<int>(blk)));
  m_ErrBitsAllowedInPage = scheme < m_ErrBitsAllowedInPageSF ? scheme : m_ErrBitsAllowedInPageSF;
  if (!blockBudgets) return;
  const uint32_t budget = static_cast<uint32_t>(m_bb_mgr_p->TotallyErrorBitsAllowedInBlock(static_cast<int>(blk)));
  for (unsigned i = 0; i < MAX_SOCKET_NUM; ++i) m_pdwErrorBitsAllowLeftInBlock[i] = budget;
}

void StdNand::InterleavedChargesSave() {
  if (m_bInterleavedCharged) return;  // the first pass's state holds for the passes after it
  std::memcpy(m_ChargesBeforeInterleaved.chip, m_pErrorBitsAllowLeftPerChip, sizeof m_pErrorBitsAllowLeftPerChip);
  std::memcpy(m_ChargesBeforeInterleaved.histogram, m_BitErrHistogram, sizeof m_BitErrHistogram);
  // Cleared together with the snapshot, because this tally must cover just the charges made after
  // it. InterleavedChargesUndo subtracts it from the snapshot.
  m_ChargesPastLevel = Charges{};
  m_bInterleavedCharged = true;
}

// Goes back to the state before the interleaved compares, so that pages about to be judged again
// are not charged twice. With levelOnly, the charges of pages past the verify level are put back,
// as those pages are not read again. From a chip budget of 100, with 5 bits charged inside the
// level and 3 past it, levelOnly leaves 97 and a full undo leaves 100.
void StdNand::InterleavedChargesUndo(bool levelOnly) {
  if (!m_bInterleavedCharged) return;
  std::memcpy(m_pErrorBitsAllowLeftPerChip, m_ChargesBeforeInterleaved.chip, sizeof m_pErrorBitsAllowLeftPerChip);
  std::memcpy(m_BitErrHistogram, m_ChargesBeforeInterleaved.histogram, sizeof m_BitErrHistogram);
  // Dropping the flag makes a second undo do nothing and lets the next interleaved pass take a new
  // snapshot.
  m_bInterleavedCharged = false;
  if (!levelOnly) return;
  for (unsigned i = 0; i < MAX_SOCKET_NUM; ++i) {
    m_pErrorBitsAllowLeftPerChip[i] =
        static_cast<int32_t>(static_cast<int64_t>(m_pErrorBitsAllowLeftPerChip[i]) - m_ChargesPastLevel.chip[i]);
    for (unsigned e = 0; e < 4; ++e) m_BitErrHistogram[i][e] += m_ChargesPastLevel.histogram[i][e];
  }
}

// The charging form, without a sector table from the caller. With null counts, the error counts
// come from the state machine instead.
uint16_t StdNand::ProcessVerifyBitFail(uint32_t block, uint32_t page, uint16_t failMask, int* counts) {
  return VerifyBitDecide(block, page, failMask, counts, true);
}

// The allowance decision. Without `charge` it only answers which sockets
// fail with the counts so far: the per-socket compare asks at every
// mismatching element and charges the budgets once, at the end of the page.
uint16_t StdNand::VerifyBitDecide(uint32_t block, uint32_t page, uint16_t failMask, int* counts, bool charge,
                                  uint8_t (*sectors)[4]) {
  const int blk = static_cast<int>(block);
  const int pg = static_cast<int>(page);
  uint16_t result;
  uint32_t errs[MAX_SOCKET_NUM] = {0, 0, 0, 0};
  unsigned examined = 0;
  uint8_t smSectors[NANDHardwareAPI::kBitErrSectors][4] = {};
  // Given counts, the decision starts from zero and failMask is not used; a socket with no errors
  // is neither examined nor charged. Without counts, it starts from failMask, and a socket's bit
  // is cleared only when its errors fit the limits.
  if (counts != nullptr) {
    result = 0;
    for (unsigned i = 0; i < MAX_SOCKET_NUM; ++i) {
      if (counts[i] > 0) {
        examined |= 1u << i;
        errs[i] = static_cast<uint32_t>(counts[i]);
      }
    }
  } else {
    // Pointing sectors at the local table lets the per-sector check further down work on the
    // records fetched here.
    sectors = smSectors;
    const uint32_t value = m_nand_api_p->GetBitErrStatus(sectors, static_cast<uint16_t>(m_MainWords * m_DataWidth / 8),
                                                         static_cast<uint16_t>(m_SpareWords * m_DataWidth / 8));
    // With no error counted at all there is nothing to forgive: the failure stands and no budget
    // is charged.
    if (value == 0) return failMask;
    result = failMask;
    const bool records = m_nand_api_p->HasBitErrRecords();
    for (unsigned i = 0; i < MAX_SOCKET_NUM; ++i) {
      // Only sockets with a compare failure and no timeout can be forgiven. With failMask 0x21,
      // socket 0 is examined, while the timeout bit of socket 1 stays in the result.
      if (!(failMask & (1u << i)) || (failMask & (0x10u << i))) continue;
      // With records, each socket has eight bits of the status, otherwise four. Three errors on
      // socket 1 read as 0x0300 in the first form and as 0x30 in the second.
      errs[i] = records ? (value >> (8 * i)) & 0xFF : (value >> (4 * i)) & 0xF;
      // A failed compare with no error counted is not a pass.
      if (errs[i] != 0) examined |= 1u << i;
    }
  }

  const uint32_t allowed = m_ErrBitsAllowedInPage;
  for (unsigned i = 0; i < MAX_SOCKET_NUM; ++i) {
    if (!(examined & (1u << i))) continue;
    const uint32_t e = errs[i];
    const int skt = static_cast<int>(BadBlockMgr::SocketNumChange(i + 1));
    const uint32_t budget = m_pdwErrorBitsAllowLeftInBlock[i];
    const int32_t chip = m_pErrorBitsAllowLeftPerChip[i];
    // Compared as signed 64-bit values because the chip budget can go below zero: with -2 left, a
    // single error is over, where an unsigned compare would see a huge budget.
    const bool overChip = static_cast<int64_t>(e) > chip;
    // Reaching a limit still passes, only exceeding it fails: 4 errors with 4 allowed are accepted
    // if both budgets also hold at least 4.
    if (e > allowed || e > budget || overChip) {
      result = static_cast<uint16_t>(result | (1u << i));
      if (charge) {
        if (e > allowed) {
          Post("Verify blk %d page %d - fail Skt%d (%d bit-errors) - PageErrorBitsAllowed %d\n", blk, pg, skt,
               static_cast<int>(e), static_cast<int>(m_ErrBitsAllowedInPageSF));
        }
        if (budget < e) {
          Post("Verify blk %d page %d - fail Skt%d (%d bit-errors) - m_pdwErrorBitsAllowLeftInBlock left #%d\n", blk,
               pg, skt, static_cast<int>(e), static_cast<int>(budget));
        }
        if (overChip) {
          Post("Verify blk %d page %d - fail Skt%d (%d bit-errors) - m_pErrorBitsAllowLeftPerChip left #%d\n", blk, pg,
               skt, static_cast<int>(e), static_cast<int>(chip));
        }
      }
    } else {
      if (charge)
        DebugPrintf("Verify blk %d page %d - pass Skt%d (%d bit-errors)\n", blk, pg, skt, static_cast<int>(e));
      // This is where a compare failure becomes a pass: the socket's bit is removed, so
      // SmCompareCollect sees zero if no other socket failed.
      result = static_cast<uint16_t>(result & ~(1u << i));
    }
    // A query without charge must leave budgets and histogram alone, since the same cumulative
    // counts are presented again at the next mismatch of the page.
    if (!charge) continue;
    if (budget < e) {
      Post("Verify blk %d page %d - fail Skt%d (%d bit-errors, only %d bit-errors left allowed in this block)\n", blk,
           pg, skt, static_cast<int>(e), static_cast<int>(budget));
      // The block budget is unsigned, so it stops at zero instead of wrapping: 3 left and 5 errors
      // leave 0. The chip budget below is signed and goes to -2 in the same case.
      m_pdwErrorBitsAllowLeftInBlock[i] = 0;
    } else {
      m_pdwErrorBitsAllowLeftInBlock[i] = budget - e;
    }
    m_pErrorBitsAllowLeftPerChip[i] = static_cast<int32_t>(static_cast<int64_t>(chip) - e);
    // The histogram has bins for 1 to 4 errors in a page, so 3 errors raise index 2. Larger counts
    // are charged to the budgets but not tallied.
    if (e >= 1 && e <= 4) ++m_BitErrHistogram[i][e - 1];
    // Charges of pages at or past the verify level are tallied a second time here, so that a
    // level-only undo can keep them.
    if (m_bSmInterleavedVerify && page >= SmVerifyPages()) {
      Charges& kept = m_ChargesPastLevel;
      kept.chip[i] = static_cast<int32_t>(static_cast<int64_t>(kept.chip[i]) + e);
      if (e >= 1 && e <= 4) ++kept.histogram[i][e - 1];
    }
  }

  // Per-sector allowance: the state machine's records or the processor's
  // per-socket compare fill the table.
  const uint32_t perSector = m_nand_api_p->ErrBitsAllowedPerSectorGet();
  // An extra limit on top of the page decision: a socket cleared above can fail again because its
  // errors crowd into one sector. The charges already made stay.
  if (sectors != nullptr && m_nand_api_p->HasBitErrRecords() && perSector != 0) {
    // Main-area bytes divided into 512-byte sectors, capped at the table size: 1024 words of 16
    // bits are 2048 bytes, so 4 sectors.
    uint32_t n = m_MainWords * m_DataWidth / 8 / 512;
    if (n > NANDHardwareAPI::kBitErrSectors) n = NANDHardwareAPI::kBitErrSectors;
    for (unsigned i = 0; i < MAX_SOCKET_NUM; ++i) {
      for (uint32_t s = 0; s < n; ++s) {
        if (sectors[s][i] <= perSector) continue;
        if (charge) {
          Post("Verify blk %d page %d sector %d - fail Skt%d (%d bit-errors)- ErrBitsAllowedPerSector %d\n", blk, pg,
               static_cast<int>(s), static_cast<int>(BadBlockMgr::SocketNumChange(i + 1)),
               static_cast<int>(sectors[s][i]), static_cast<int>(perSector));
        }
        result = static_cast<uint16_t>(result | (1u << i));
        // One sector over its limit fails the socket, so the rest are not looked at and only the
        // first is logged.
        break;
      }
    }
  }
  return result;
}

int StdNand::SmCompareCollect(uint32_t blk, uint32_t page) {
  // A zero result passes the page at once. Otherwise the allowances decide, and only a socket that
  // still fails is reported, with the address of the page that was compared.
  const uint16_t r = m_nand_api_p->SM_VerData_GetResult();
  if (r == 0) return OP_OK;
  const uint16_t decision = ProcessVerifyBitFail(blk, page, r, nullptr);
  if (decision == 0) return OP_OK;
  DebugPrintf("Verify fail, blk %d, page %d\n", static_cast<int>(blk), static_cast<int>(page));
  return SmFailReport(AlgorithmTypes::VERIFY, static_cast<uint8_t>(decision), DeviceAddrCompute(blk, page), 0)
             ? OP_OK
             : OP_VERIFY_FAIL;
}

// ---------------------------------------------------------------------------
// Page compares through the gang port

int StdNand::PageVerifyGang(uint32_t block, uint32_t page, const uint8_t* expected, uint32_t len) {
  // Compares one shared buffer with all sockets at once. The return value reflects the host's
  // answer as well as the compare: a failing page still gives OP_OK when MisCompare answers
  // nonzero.
  NANDHardwareAPI& hw = *m_nand_api_p;
  CmpMaskSet(m_DefaultCompMask);
  const uint32_t allowed = m_ErrBitsAllowedInPage;
  const bool x16 = m_DataWidth == 16;
  uint32_t firstFail[MAX_SOCKET_NUM] = {0, 0, 0, 0};  // offset where the socket went over
  // Counting stops at the allowance: a socket's count is the one it went over with.
  int cnt[MAX_SOCKET_NUM] = {0, 0, 0, 0};
  uint16_t mask = 0;
  // With no bit errors allowed, a mismatch is enough to fail a socket, so no bits are counted and
  // no budgets are charged.
  if (allowed == 0) {
    if (!x16) {
      mask = hw.DataCompareBuff8(expected, len);
    } else {
      for (uint32_t k = 0; k < len; ++k) {
        hw.CompareValueSet(Be16(expected, k));
        mask = static_cast<uint16_t>(mask | hw.GangRead());
      }
    }
  } else {
    // An allowance above any count a page can reach lets every page pass.
    const int limit = allowed > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<int>(allowed);
    if (!x16) {
      mask = hw.DataCompareBuff8(expected, len, limit, firstFail, cnt);
    } else {
      unsigned over = 0;
      for (uint32_t k = 0; k < len; ++k) {
        const uint16_t w = Be16(expected, k);
        hw.CompareValueSet(w);
        // Sockets already over the limit are masked out, which fixes their count and firstFail at
        // the word where they went over.
        unsigned m = hw.GangRead() & 0xFu & ~over;
        for (unsigned i = 0; m != 0; ++i, m >>= 1) {
          if (!(m & 1)) continue;
          cnt[i] += Pop16(hw.DutReadRegGet(i) ^ w);
          // The limit itself still passes. With a limit of 4, a count of 3 and two more wrong bits
          // in word k give 5, so the socket is marked with k as its offset.
          if (cnt[i] > limit) {
            over |= 1u << i;
            firstFail[i] = k;
          }
        }
      }
      mask = static_cast<uint16_t>(over);
    }
    int overCounts[MAX_SOCKET_NUM];
    for (unsigned i = 0; i < MAX_SOCKET_NUM; ++i) {
      overCounts[i] = (mask & (1u << i)) ? cnt[i] : 0;
    }
    // Called for its charges and log lines. Its answer is not used, as mask already names the
    // sockets over the page allowance.
    ProcessVerifyBitFail(block, page, 0, overCounts);
  }
  mask &= 0xF;
  if (mask == 0) return OP_OK;

  // An empty compare has no last element, and len - 1 would wrap, so zero is reported.
  const uint16_t last = len == 0 ? 0 : (x16 ? Be16(expected, len - 1) : expected[len - 1]);
  const int answer =
      MisCompare(AlgorithmTypes::VERIFY, static_cast<uint8_t>(mask), DeviceAddrCompute(block, page), last);
  if (allowed > 0) {
    for (unsigned i = 0; i < MAX_SOCKET_NUM; ++i) {
      if (!(mask & (1u << i))) continue;
      Post("Dut#%d found ErrorBits#%d till byte#%d (in one page), block=#%d, page=#%d\n", static_cast<int>(i), cnt[i],
           static_cast<int>(firstFail[i] & 0xFFFFFF), static_cast<int>(block), static_cast<int>(page));
    }
  }
  return answer ? OP_OK : OP_VERIFY_FAIL;
}

// Each socket has its own expected data, so a word is loaded for all four at once and mismatches
// are worked out per socket. Unlike the gang compare, a failure is reported at the word where it
// happens, and the host can stop the page there.
int StdNand::PageVerifySet(uint32_t block, uint32_t page, uint8_t* const* expected, uint32_t len) {
  NANDHardwareAPI& hw = *m_nand_api_p;
  CmpMaskSet(m_DefaultCompMask);
  const uint32_t allowed = m_ErrBitsAllowedInPage;
  const bool x16 = m_DataWidth == 16;
  const uint32_t widthMask = x16 ? 0xFFFF : 0xFF;
  int counts[MAX_SOCKET_NUM] = {0, 0, 0, 0};
  uint16_t v[MAX_SOCKET_NUM];
  // The state machine never sees these pages: their mismatches go into the
  // sectors of the per-sector allowance here, as its records would.
  const bool bySector = m_nand_api_p->HasBitErrRecords() && m_nand_api_p->ErrBitsAllowedPerSectorGet() != 0;
  uint8_t sectors[NANDHardwareAPI::kBitErrSectors][4] = {};
  NANDHardwareAPI::BitErrSectors sectorMap;
  if (bySector) {
    sectorMap = m_nand_api_p->BitErrSectorsGet(static_cast<uint16_t>(m_MainWords * m_DataWidth / 8),
                                               static_cast<uint16_t>(m_SpareWords * m_DataWidth / 8));
  }
  // A socket is reported once, at the word where it failed; a host that
  // keeps it must not see it again at another socket's word.
  uint16_t reported = 0;
  int result = OP_OK;
  for (uint32_t k = 0; k < len && result == OP_OK; ++k) {
    for (unsigned i = 0; i < MAX_SOCKET_NUM; ++i) {
      const uint8_t* p = expected[i];
      // A socket without data is compared with erased cells: 0xFF on an 8-bit part, 0xFFFF on a
      // 16-bit one.
      v[i] = p == nullptr ? static_cast<uint16_t>(widthMask) : (x16 ? Be16(p, k) : p[k]);
    }
    const unsigned mm = hw.DataCompareSet(v) & 0xFu;
    if (mm == 0) continue;
    for (unsigned i = 0; i < MAX_SOCKET_NUM; ++i) {
      if (!(mm & (1u << i))) continue;
      // The page count stops once it is over the allowance, but the sector table needs the later
      // mismatches too, so with bySector the bits are still read.
      const bool counting = static_cast<uint32_t>(counts[i]) <= allowed;
      if (!counting && !bySector) continue;
      // The mask keeps bits above the device's width from counting as errors on an 8-bit part.
      const int bits = Pop16((hw.DutReadRegGet(i) ^ v[i]) & widthMask);
      if (counting) counts[i] += bits;
      if (bySector) {
        // The sector map works in bytes, so the word index is scaled: word 300 of a 16-bit part is
        // byte 600.
        NANDHardwareAPI::BitErrSectorAdd(sectors, sectorMap, k * (m_DataWidth / 8), i, static_cast<uint32_t>(bits));
      }
    }
    const uint16_t b = static_cast<uint16_t>(
        VerifyBitDecide(block, page, 0, counts, false, bySector ? sectors : nullptr) & 0xF & ~reported);
    if (b == 0) continue;
    reported = static_cast<uint16_t>(reported | b);
    if (allowed > 0) {
      for (unsigned i = 0; i < MAX_SOCKET_NUM; ++i) {
        if (!(b & (1u << i))) continue;
        Post("Dut#%d found ErrorBits#%d till byte#%d (in one page), block=#%d, page =#%d\n", static_cast<int>(i),
             counts[i], static_cast<int>(k), static_cast<int>(block), static_cast<int>(page));
      }
    }
    // A zero answer from the host ends the page. Otherwise the loop goes on, so the remaining
    // sockets are still judged.
    if (!MisCompare(AlgorithmTypes::VERIFY, static_cast<uint8_t>(b), DeviceAddrCompute(block, page) + k, 0)) {
      result = OP_VERIFY_FAIL;
    }
  }
  // The only charge for the page, made also when the host stopped it early. Charging inside the
  // loop would take the cumulative counts off the budgets repeatedly.
  VerifyBitDecide(block, page, 0, counts, true, bySector ? sectors : nullptr);
  return result;
}

// ---------------------------------------------------------------------------
// Verify

int StdNand::Verify(ImagePageInfo& window) {
  OpBegin();
  return OpEnd(VerifyRun(window), OP_VERIFY_FAIL);
}

int StdNand::VerifyRun(ImagePageInfo& window) {
  const int ready = SetUpDoneCheck(AlgorithmTypes::VERIFY, OP_VERIFY_FAIL);
  if (ready != OP_OK) return ready;
  SwitchToDie(0, nullptr);
  int result;
  // The order matters: the processor-only case comes first because it holds when no speed-up is
  // installed or standard mode is forced. The stream path then needs both device support and a
  // streaming window, and the state machine takes the rest.
  if (CpuPathOnly()) {
    result = Verify_Std(window);
  } else if (IsSupported(AlgorithmTypes::ALG_SUPPORT_RUSHGATE, nullptr) &&
             window.xfer_mode == ImagePageInfo::XFER_MODE_STREAM) {
    result = PV_RG(window, AlgorithmTypes::VERIFY);
  } else {
    result = Verify_SM(window);
  }
  if (result == OP_OK) {
    // The OTP area is compared only after the main array passed, and the final reset runs only
    // while the result is still good.
    if (m_pOtpInfo != nullptr) result = VerifyOTP(window);
    if (result == OP_OK && ResetDevice()) result = OP_VERIFY_FAIL;
  }
  m_FirstOpFlags = static_cast<uint8_t>(m_FirstOpFlags & ~2u);
  return result;
}

int StdNand::Verify_Std(ImagePageInfo& window) {
  const uint32_t first = window.beg_sector;
  const uint32_t count = window.num_sectors;
  DebugPrintf("StdNand::Verify() blk %d to %d (same as paging end block)\n", static_cast<int>(first),
              static_cast<int>(first + count - 1));
  // The end is exclusive and clipped to the blocks that hold data: a window of 1024 blocks from 0
  // over 900 blocks stops before block 900.
  uint32_t end = CompareBlocksGet();
  if (first + count < end) end = first + count;
  m_nand_api_p->PinSet(m_pinCE, PIN_LEVEL_LOW);
  if (m_ErrBitsAllowedPerChip > 0 && m_ErrBitsAllowedPerChip < kNoBudget) {
    DebugPrintf("Error bits allowed per chip needs to run with FPGA.\n");
    Throw(TC_DEVICE_SETUP, __LINE__, kFile, "Error bits allowed per chip not supported on standard FPGA");
  }
  // This path compares all pages of a block, so the interleaved charges are dropped in full rather
  // than only up to the verify level.
  InterleavedChargesUndo(false);

  int result = OP_OK;
  BlockWalk walk(*this, first, end, BlockWalk::kProgMap);
  // The result is tested before Next, so the walk does not advance past a failure. Next can also
  // end the loop through the result it is handed.
  while (result == OP_OK && walk.Next(&result)) {
    SetChipECC(QueryExpOnChipECCState(static_cast<int>(walk.blk)));
    while (result == OP_OK && walk.NextDie()) {
      if (VerifyBlock_Std(window, walk.blk, walk.dieBlocks) != OP_OK) result = OP_VERIFY_FAIL;
    }
  }
  walk.Finish();
  if (ResetDevice()) result = OP_VERIFY_FAIL;
  return result;
}

int StdNand::VerifyBlock_Std(ImagePageInfo& window, uint32_t logBlock, uint32_t* phys) {
  const uint32_t blockBudget =
      static_cast<uint32_t>(m_bb_mgr_p->TotallyErrorBitsAllowedInBlock(static_cast<int>(logBlock)));
  // Per-block budgets are refused here, as the per-chip ones are in Verify_Std; only values that
  // mean no limit go on to the compare.
  if (blockBudget < kNoBudget) {
    DebugPrintf("TotallyErrorBitsAllowedInBlock needs to run with FPGA.\n");
    Throw(TC_DEVICE_SETUP, __LINE__, kFile, "TotallyErrorBitsAllowedInBlock not supported on standard FPGA");
  }
  // Loaded here too, so a budget a state-machine block left behind never
  // limits this block.
  VerifyAllowancesLoad(logBlock, true);
  // With on-chip ECC active, the spare words at the end of the page are left out of the compare:
  // 1088 words with 64 spare compare 1024. A page no longer than the spare area compares nothing.
  const uint32_t x = QueryExpOnChipECCState(static_cast<int>(logBlock)) ? m_SpareWords : 0;
  // The read commands below end any program whose status was still open.
  m_Pending.active = false;

  int result = OP_OK;
  for (uint32_t p = 0; p < m_PagesPerBlk && result == OP_OK && !m_bRaised; ++p) {
    uint32_t len = 0;
    DATA_MODE_E mode;
    uint8_t* data[MAX_SOCKET_NUM];
    const uint8_t duts = PageDataFetch(window, logBlock, p, &len, &mode, data);
    if (duts == 0) continue;
    const bool partial = duts != 0xFF;
    if (partial) SetDutsState(duts);
    result = PageReadCompare(logBlock, phys, p, mode, data, len > x ? len - x : 0);
    // Restored before the result is tested again, so a failing page does not leave the selection
    // narrowed for later operations.
    if (partial) DutsRestore();
  }
  if (result == OP_OK && (m_pDevParms->reserved3 & DevOpt::R3_DIE_RESET_AFTER_VERIFY) && ResetDie()) {
    result = OP_VERIFY_FAIL;
  }
  return result;
}

int StdNand::Verify_SM(ImagePageInfo& window) {
  NANDHardwareAPI& hw = *m_nand_api_p;
  const uint32_t first = window.beg_sector;
  const uint32_t count = window.num_sectors;
  const uint32_t pages = SmVerifyPages();
  uint32_t end = CompareBlocksGet();
  if (first + count < end) end = first + count;
  DebugPrintf("StdNand::Verify_SM() blk %d to %d (paging end block is %d)\n", static_cast<int>(first),
              static_cast<int>(end - 1), static_cast<int>(first + count - 1));
  if (pages < m_PagesPerBlk) {
    DebugPrintf("StdNand::Verify_SM() - Verifying %d device pages per device block\n", static_cast<int>(pages));
  }
  // Tested after clipping and before the first reset, so an empty range passes without touching
  // the parts.
  if (first >= end) return OP_OK;
  // Skipped only when this device set's program passes compared every page
  // as they went; parts that were not programmed here, or only in part, are
  // verified.
  if (m_bVerifyAfterProg && HostOpGet() == HOST_OP_VERIFY && !(m_FirstOpFlags & 1) && m_bProgVerifiedInterleaved) {
    DebugPrintf("%s - Skip separate Verify\n", strSFVerfiyAfterProg);
    return OP_OK;
  }
  // This verify judges the pages of its level again, those compared while
  // programming too.
  InterleavedChargesUndo(true);

  const int resetFailed = ResetDevice();
  // The abort is looked at before the reset's outcome, so an aborted job is reported as aborted
  // even if the reset failed too.
  if (m_pProgAPI->AbortCheck()) return OP_ABORTED;
  if (resetFailed) return OP_VERIFY_FAIL;
  // Chip enable first: the flushing read then reaches the parts.
  hw.PinSet(m_pinCE, PIN_LEVEL_LOW);
  (void)hw.GangRead();
  hw.SM_Clear();
  hw.SM_SetSwitchMask(2, 1);
  CmpMaskSet(m_DefaultCompMask);

  int result = OP_OK;
  BlockWalk walk(*this, first, end, BlockWalk::kProgMap);
  while (result == OP_OK && walk.Next(&result)) {
    // The switch mask is lifted while the on-chip ECC mode is set and put back before the state
    // machine compares. The processor-driven page compare in VerifyBlock_SM does the same.
    hw.SM_ResetSwitchMask();
    SetChipECC(QueryExpOnChipECCState(static_cast<int>(walk.blk)));
    hw.SM_SetSwitchMask(2, 1);
    while (result == OP_OK && walk.NextDie()) {
      if (VerifyBlock_SM(window, walk.blk, walk.dieBlocks) != OP_OK) result = OP_VERIFY_FAIL;
    }
  }
  walk.Finish();
  hw.SM_ResetSwitchMask();
  if (ResetDevice()) result = OP_VERIFY_FAIL;
  return result;
}

// Works as a two-stage pipeline: a page's address and data are loaded while the previous compare
// may still run, then that result is collected and the new compare started. For shared pages 0, 1
// and 2, page 0 is collected during the turn of page 1, page 1 during that of page 2, and page 2
// after the loop.
int StdNand::VerifyBlock_SM(ImagePageInfo& window, uint32_t logBlock, uint32_t* phys) {
  NANDHardwareAPI& hw = *m_nand_api_p;
  VerifyAllowancesLoad(logBlock, true);
  const uint32_t x = QueryExpOnChipECCState(static_cast<int>(logBlock)) ? m_SpareWords : 0;
  const uint32_t pages = SmVerifyPages();
  m_Pending.active = false;

  // The compare started last and not collected yet: results are collected
  // for the page that ran, so skipped pages never shift the address and a
  // stale result is never read twice.
  bool running = false;
  uint32_t runningPage = 0;
  // Selects which of two address and data buffers is loaded. It flips with each page handled, so
  // loading never overwrites the buffer the running compare uses.
  bool second = false;
  int result = OP_OK;
  for (uint32_t p = 0; p < pages && result == OP_OK && !m_bRaised; ++p) {
    uint32_t len = 0;
    DATA_MODE_E mode;
    uint8_t* data[MAX_SOCKET_NUM];
    const uint8_t duts = PageDataFetch(window, logBlock, p, &len, &mode, data);
    if (duts == 0) continue;
    const bool shared = mode == BadBlockMgr::DATA_MODE_SHARED;
    uint32_t addr[5] = {0, 0, 0, 0, 0};
    GenerateDevAddr(phys, p, addr);
    hw.SM_SetNandAddr(addr, second);
    if (shared) hw.CopyData2BRAM(data[0], second, len * m_DataWidth / 8);

    if (running) {
      // Cleared before collecting, so that leaving the loop on a failure does not collect the same
      // compare again at the end.
      running = false;
      result = SmCompareCollect(logBlock, runningPage);
      if (result != OP_OK) break;
    }
    const bool partial = duts != 0xFF;
    // The DUT selection changes only after the previous compare has been collected, since that
    // compare ran with the full selection.
    if (partial) SetDutsState(duts);
    const uint32_t n = len > x ? len - x : 0;
    if (shared) {
      hw.SM_DataCompareBuff8(n, second, true);  // shared data: every socket, never partial
      running = true;
      runningPage = p;
    } else {
      // Pages with separate data per socket are read and compared by the processor, which needs
      // the switch mask off. They leave no compare running, so nothing is collected for them
      // later.
      hw.SM_ResetSwitchMask();
      result = PageReadCompare(logBlock, phys, p, mode, data, n);
      hw.SM_SetSwitchMask(2, 1);
    }
    second = !second;
    if (partial) DutsRestore();
  }
  // The last compare started has no later page to collect it. This also covers a loop ended early
  // by m_bRaised.
  if (running) {
    const int r = SmCompareCollect(logBlock, runningPage);
    if (result == OP_OK) result = r;
  }
  return result;
}

// ---------------------------------------------------------------------------
// Read

int StdNand::Read(ImagePageInfo& window) {
  OpBegin();
  return OpEnd(ReadRun(window), OP_READ_FAIL);
}

int StdNand::ReadRun(ImagePageInfo& window) {
  const int ready = SetUpDoneCheck(AlgorithmTypes::READ, OP_READ_FAIL);
  if (ready != OP_OK) return ready;
  NANDHardwareAPI& hw = *m_nand_api_p;
  const uint32_t first = window.beg_sector;
  const uint32_t count = window.num_sectors;
  uint32_t end = m_bb_mgr_p->NumBlocksReadGet();
  if (first + count < end) end = first + count;
  DebugPrintf("StdNand::Read()  blk %d to %d (paging end block is %d)\n", static_cast<int>(first),
              static_cast<int>(end - 1), static_cast<int>(first + count - 1));
  // Set before the first page is read, so it marks that a read was started, not that it succeeded.
  m_bReadDone = true;
  SwitchToDie(0, nullptr);
  hw.PinSet(m_pinCE, PIN_LEVEL_LOW);
  m_Pending.active = false;

  const bool x16 = m_DataWidth == 16;
  const uint32_t bytesPerWord = m_DataWidth / 8;
  int result = OP_OK;
  // The DUT the single-socket port reads (bits 8-9 of the DUT control register).
  if (!LM_Phapi::m_initialized) theLM_Phapi.Initialize();
  // Bits 8 and 9 give a socket from 0 to 3: a register value of 0x0200 selects 2. Without a
  // register address, socket 0 is assumed.
  const unsigned readDut =
      theLM_Phapi.m_pDutCtrlReg != 0 ? (platform::BusRead16(theLM_Phapi.m_pDutCtrlReg) >> 8) & 3u : 0u;
  BlockWalk walk(*this, first, end, BlockWalk::kNoMap | BlockWalk::kAbortFirst);
  while (result == OP_OK && walk.Next(&result)) {
    const uint32_t blk = walk.blk;
    // The scheme has no block for the socket read: its window stays erased.
    const bool none = ((m_NoBlockDuts >> readDut) & 1u) != 0;
    while (result == OP_OK && walk.NextDie()) {
      for (uint32_t k = 0; k < m_PagesPerBlk && result == OP_OK && !m_bRaised; ++k) {
        const uint32_t words = m_bb_mgr_p->NumWordsReadPerPageGet(blk, k);
        uint8_t* dest = nullptr;
        m_bb_mgr_p->PageDataGetRead(blk, k, dest, window);
        // A page without a destination is not wanted by the host and is skipped without a device
        // access.
        if (dest == nullptr) continue;
        // The host's window ends where it says: never write past it.
        if (words != 0 &&
            (dest < window.beg_data_p || window.end_data_p < dest ||
             static_cast<size_t>(window.end_data_p - dest) < static_cast<size_t>(words) * bytesPerWord - 1)) {
          Throw(TC_ADDR_RANGE, __LINE__, kFile, nullptr);
          return OP_READ_FAIL;
        }
        // The window is filled as erased data and the device is not addressed at all.
        if (none) {
          std::memset(dest, 0xFF, static_cast<size_t>(words) * bytesPerWord);
          continue;
        }
        // Phase 1 is set around device commands and phase 2 around the data transfer; the final
        // reset below is bracketed in the same way.
        m_pProgAPI->ReadPhaseSet(1);
        if (PageReadCmd(blk, walk.dieBlocks, k, DeviceAddrCompute(blk, k), false)) {
          result = OP_READ_FAIL;
          break;
        }
        m_pProgAPI->ReadPhaseSet(2);
        hw.SingleSktReadBuff(dest, words, x16);
      }
    }
  }
  walk.Finish();
  // The OTP area is read only after the main array came through complete.
  if (result == OP_OK && m_pOtpInfo != nullptr) result = ReadOTP(window);
  m_pProgAPI->ReadPhaseSet(1);
  if (ResetDevice()) result = OP_READ_FAIL;
  m_pProgAPI->ReadPhaseSet(2);
  // Announced last, so a failed read, OTP read or reset never presents the window as a new image.
  if (result == OP_OK) m_bb_mgr_p->NewImageDataNotify();
  return result;
}
