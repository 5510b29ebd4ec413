// One-time-programmable area: the OTP pages the device description lists,
// each one sector of the job image after the main array. Every access is
// CPU-driven through the gang port (the single-socket port for reading),
// entered by the part's own command bytes and timed by fixed waits: the
// part's status is not polled here.
#include <cstring>

#include "engine/stdnand.h"
#include "platform/cpu.h"
#include "platform/kernel.h"

using platform::kernel::DebugPrintf;

namespace {

// Programs, verifies, reads and blank-checks OTP pages through one routine, OtpRun, which the four
// StdNand methods call with the operation they need. For each listed page it finds the sector's
// span, locates the data in the host's window, then resets each die in turn, opens the area and
// transfers or compares. Spans are counted in device words and the window in bytes, so the data
// width links the two. A failure returns the code that belongs to the operation.
const char kFile[] = "..\\stdnand";

constexpr uint32_t kFirstReadDelayUs = 50000;
constexpr uint32_t kAccessDelayMs = 5;

enum class OtpOp { kProgram, kVerify, kRead, kBlank };

// Where a sector lies in the device's sector table (units of the table).
struct SectorSpan {
  uint64_t start;
  uint64_t length;
};

// The sector table is used when there is one; otherwise the groups are walked until an entry with
// zero count or zero size. False means the sector is not described or its bounds are reversed.
bool SpanOf(const DEVSECTORS* sectors, uint32_t numSectors, const DEVSECTORGROUPS* groups, uint32_t sector,
            SectorSpan& out) {
  if (sectors != nullptr) {
    if (sector >= numSectors || sectors[sector].last_byte < sectors[sector].first_byte) return false;
    out.start = sectors[sector].first_byte;
    // last_byte is inclusive, hence the 1. The sum is 64-bit, so a sector of 0 to 0xFFFFFFFF gives
    // 0x100000000 instead of wrapping to 0.
    out.length = static_cast<uint64_t>(sectors[sector].last_byte) - sectors[sector].first_byte + 1;
    return true;
  }
  if (groups == nullptr) return false;
  uint64_t firstOfGroup = 0;
  for (const DEVSECTORGROUPS* g = groups; g->sector_count != 0 && g->sector_size != 0; ++g) {
    // Sectors are numbered on through the groups. If the first group has 1024 sectors and the
    // second has sectors of 1056, sector 1026 lies 2112 past the start of the second group.
    if (sector < firstOfGroup + g->sector_count) {
      const uint64_t groupStart = static_cast<uint64_t>(g->start_hi) << 32 | g->start_lo;
      out.start = groupStart + (sector - firstOfGroup) * g->sector_size;
      out.length = g->sector_size;
      return true;
    }
    firstOfGroup += g->sector_count;
  }
  return false;
}

// Address cycles of an OTP access and how many of them the style sends.
unsigned OtpAddrBytes(uint32_t style, uint32_t column, uint32_t row, uint8_t bytes[6]) {
  // Styles 0 and 1 send one column byte, followed by two or three row bytes, lowest first.
  if (style <= 1) {
    bytes[0] = static_cast<uint8_t>(column);
    for (unsigned k = 0; k < 3; ++k) bytes[1 + k] = static_cast<uint8_t>(row >> (8 * k));
    return style == 0 ? 3 : 4;
  }
  // The other styles send two column bytes, then two or three row bytes. With style 3, column
  // 0x0800 and row 0x1234 go out as 00 08 34 12 00.
  bytes[0] = static_cast<uint8_t>(column);
  bytes[1] = static_cast<uint8_t>(column >> 8);
  for (unsigned k = 0; k < 4; ++k) bytes[2 + k] = static_cast<uint8_t>(row >> (8 * k));
  return (style == 2 || style == 4) ? 4 : 5;
}

// Image data for 16-bit parts holds the high byte first: bytes 0x12 0x34 give 0x1234.
inline uint16_t Be16(const uint8_t* p, uint32_t k) { return static_cast<uint16_t>(p[2 * k] << 8 | p[2 * k + 1]); }

// The device's records the OTP operations read beside the engine's members.
struct OtpRecords {
  FlashProgAPI* api;
  const DEVPARMS* parms;
  const DEVSECTORS* sectors;  // null: the groups hold the sectors
  const DEVSECTORGROUPS* groups;
};

// Goes through the listed OTP pages and performs op on each die that holds the page. A part
// without OTP entries is a success, while an entry list that is missing despite a nonzero count is
// an error. The window is not used for a blank check.
int OtpRun(StdNand& e, const OtpRecords& rec, ImagePageInfo& window, OtpOp op) {
  const int failCode = op == OtpOp::kProgram  ? OP_PROGRAM_FAIL
                       : op == OtpOp::kVerify ? OP_VERIFY_FAIL
                       : op == OtpOp::kRead   ? OP_READ_FAIL
                                              : OP_BLANK_FAIL;
  const NAND_OTP_Info* otp = e.m_pOtpInfo;
  if (otp == nullptr || otp->sector_count == 0) return OP_OK;
  if (otp->sectors == nullptr) {
    e.Throw(TC_DEVICE_SETUP, __LINE__, kFile, nullptr);
    return failCode;
  }
  if (op == OtpOp::kBlank) DebugPrintf("StdNand::BlankCheckOTP()\n");

  NANDHardwareAPI& hw = *e.m_nand_api_p;
  const uint32_t r2 = rec.parms->reserved2;
  const uint32_t bytesPerWord = e.m_DataWidth / 8;
  const bool x16 = e.m_DataWidth == 16;
  const uint32_t first = window.beg_sector;
  const uint32_t windowEnd = first + window.num_sectors;
  const DEVSECTORS* sectors = rec.sectors;
  const DEVSECTORGROUPS* groups = sectors == nullptr ? rec.groups : nullptr;
  const uint32_t numSectors = rec.parms->num_sectors;
  // The count comes from the device record, so it is cut to the size of the command array.
  const uint8_t entryCount = otp->entry_cmd_count < sizeof otp->entry_cmds
                                 ? otp->entry_cmd_count
                                 : static_cast<uint8_t>(sizeof otp->entry_cmds);
  // OtpAddrBytes would give an unknown style five cycles without complaint, so it is refused here
  // before any command is sent.
  if (e.m_AleStyle > 7) {
    e.Throw(TC_DEVICE_SETUP, __LINE__, kFile, "m_AleStyle invalid");
    return failCode;
  }
  SectorSpan windowSpan = {0, 0};
  bool windowSpanKnown = false;

  const uint32_t dies = e.DieCount();
  for (uint32_t i = 0; i < otp->sector_count; ++i) {
    const NAND_OTP_Sector& ent = otp->sectors[i];
    const uint32_t sector = ent.image_sector;
    if (op == OtpOp::kBlank) {
      // The blank check is not tied to a host window. It follows the program selection unless the
      // force flag asks for every entry.
      if (!e.m_bForceOtpBlankCheck && !rec.api->SectorSelectedGet(SECTOR_MAP_PROG, sector)) continue;
    } else {
      if (sector < first || sector >= windowEnd) continue;
      if (!rec.api->SectorSelectedGet(SECTOR_MAP_PROG, sector)) continue;
      if (op == OtpOp::kProgram) DebugPrintf("StdNand::ProgramOTP() sector #%d\n", static_cast<int>(i));
      if (op == OtpOp::kVerify) DebugPrintf("StdNand_MT29FOTP::VerifyOTP() sector #%d\n", static_cast<int>(i));
      if (op == OtpOp::kRead) DebugPrintf("StdNand::ReadOTP() sector #%d\n", static_cast<int>(i));
    }

    SectorSpan span = {0, 0};
    // The word counters below are 32-bit, so a longer span is refused instead of being cut short.
    if (!SpanOf(sectors, numSectors, groups, sector, span) || span.length > 0xFFFFFFFFu) {
      e.Throw(TC_ADDR_RANGE, __LINE__, kFile, nullptr);
      return failCode;
    }
    const uint32_t words = static_cast<uint32_t>(span.length);
    uint8_t* data = nullptr;
    if (op != OtpOp::kBlank) {
      // The sector's data must lie inside the host's window: the record and
      // the window come from outside, and Read writes there.
      if (!windowSpanKnown && !SpanOf(sectors, numSectors, groups, first, windowSpan)) {
        e.Throw(TC_ADDR_RANGE, __LINE__, kFile, nullptr);
        return failCode;
      }
      // The window's first sector is the same for every entry, so its span is looked up once.
      windowSpanKnown = true;
      // end_data_p is inclusive. A null or reversed window counts as 0 bytes, so no sector with
      // data can pass the check below.
      const uint64_t windowBytes = window.beg_data_p == nullptr || window.end_data_p < window.beg_data_p
                                       ? 0
                                       : static_cast<uint64_t>(window.end_data_p - window.beg_data_p) + 1;
      // The subtraction may wrap, but the next test rejects that case first. On a 16-bit part, a
      // window starting at word 1000 and a sector at word 3112 give offset 4224; a sector of 2112
      // words then needs a window of at least 8448 bytes.
      const uint64_t offset = (span.start - windowSpan.start) * bytesPerWord;
      if (span.start < windowSpan.start || offset > windowBytes ||
          static_cast<uint64_t>(words) * bytesPerWord > windowBytes - offset) {
        e.Throw(TC_ADDR_RANGE, __LINE__, kFile, nullptr);
        return failCode;
      }
      data = window.beg_data_p + offset;
    }

    uint32_t dieBlocks[StdNand::MAX_SOCKET_NUM], dieOfDut[StdNand::MAX_SOCKET_NUM];
    e.BlockNumTranslate(ent.device_block, nullptr, dieBlocks, dieOfDut);
    for (uint32_t d = 0; d < dies; ++d) {
      if (!e.CheckDieExist(d, dieOfDut) || !e.SwitchToDie(d, dieOfDut)) continue;

      hw.PinSet(e.m_pinCE, PIN_LEVEL_LOW);
      // Every page on every die starts from a reset, so nothing carries over from the previous
      // access when the entry commands are sent.
      if (e.ResetDie()) return failCode;
      if (op == OtpOp::kRead && i == 0) rec.api->DelayUs(kFirstReadDelayUs);

      hw.PinSet(e.m_pinCE, PIN_LEVEL_LOW);
      for (uint8_t c = 0; c < entryCount; ++c) hw.CmdWrite(otp->entry_cmds[c]);
      hw.CmdWrite(op == OtpOp::kProgram ? nandcmd::kProgram : nandcmd::kRead);
      if (r2 & DevOpt::R2_CE_PULSE_AFTER_CMD) {
        hw.PinSet(e.m_pinCE, PIN_LEVEL_HIGH);
        hw.PinSet(e.m_pinCE, PIN_LEVEL_LOW);
      }
      // Address bytes are kept per DUT, because the same block can translate to a different
      // physical block on each. The number of cycles depends on the style alone and is the same
      // for all four.
      uint8_t cycles[StdNand::MAX_SOCKET_NUM][6];
      unsigned nCycles = 0;
      for (unsigned k = 0; k < StdNand::MAX_SOCKET_NUM; ++k) {
        // The row counts pages from the start of the die: block 5, page 2 with 64 pages per block
        // is row 322.
        nCycles = OtpAddrBytes(e.m_AleStyle, ent.column, dieBlocks[k] * e.m_PagesPerBlk + ent.page, cycles[k]);
      }
      for (unsigned c = 0; c < nCycles; ++c) {
        const uint16_t bytes[StdNand::MAX_SOCKET_NUM] = {cycles[0][c], cycles[1][c], cycles[2][c], cycles[3][c]};
        if (r2 & DevOpt::R2_IRQ_MASK_ADDR) {
          // The guard's scope is a single address cycle, not the whole address.
          platform::IrqMaskGuard irq;
          hw.AddrWriteSet(bytes);
        } else {
          hw.AddrWriteSet(bytes);
        }
      }

      if (op == OtpOp::kProgram) {
        hw.PinSet(e.m_pinCE, PIN_LEVEL_LOW);
        if (!x16) {
          hw.DataWriteBuff8(data, words);
        } else {
          // The words are assembled from bytes in a small stack buffer, so no allocation is
          // needed. A page of 1056 words goes out as four chunks of 256 and one of 32.
          uint16_t chunk[256];
          for (uint32_t done = 0; done < words;) {
            const uint32_t n = words - done < 256 ? words - done : 256;
            for (uint32_t k = 0; k < n; ++k) chunk[k] = Be16(data, done + k);
            hw.DataWriteBuff16(chunk, n);
            done += n;
          }
        }
        if (otp->flags & NAND_OTP_Info::OTP_FLAG_PROG_EXIT) hw.CmdWrite(otp->prog_exit_cmd);
      } else if (otp->flags & NAND_OTP_Info::OTP_FLAG_READ_EXIT) {
        hw.CmdWrite(otp->read_exit_cmd);
      }
      hw.PinSet(e.m_pinCE, PIN_LEVEL_LOW);
      rec.api->DelayMs(kAccessDelayMs);

      const uint32_t addr = ent.column + (ent.page | dieBlocks[0] << 12);
      if (op == OtpOp::kVerify || op == OtpOp::kBlank) {
        const AlgorithmTypes::DEV_OP_E devOp =
            op == OtpOp::kVerify ? AlgorithmTypes::VERIFY : AlgorithmTypes::BLANK_CHECK;
        e.CmpMaskSet(e.m_DefaultCompMask);
        for (uint32_t k = 0; k < words; ++k) {
          const uint16_t expect = op == OtpOp::kBlank ? 0xFFFF : (x16 ? Be16(data, k) : data[k]);
          // The expected value must be set before the read, since GangRead reports one mismatch
          // bit per DUT instead of data.
          e.CmpValueSet(expect);
          const uint16_t mask = hw.GangRead() & 0xF;
          // MisCompare decides what happens next: 0 ends the operation, anything else goes on with
          // the next word.
          if (mask != 0 && e.MisCompare(devOp, static_cast<uint8_t>(mask), addr + k, expect) == 0) return failCode;
        }
      } else if (op == OtpOp::kRead) {
        for (uint32_t k = 0; k < words; ++k) {
          const uint16_t v = hw.SingleSktRead();
          if (!x16) {
            data[k] = static_cast<uint8_t>(v);
          } else {
            // The high byte is stored first, the order Be16 expects, so data read here can be
            // programmed or verified again unchanged.
            data[2 * k] = static_cast<uint8_t>(v >> 8);
            data[2 * k + 1] = static_cast<uint8_t>(v);
          }
        }
      }
    }
  }
  if (op == OtpOp::kBlank) DebugPrintf("StdNand::BlankCheck()  BlankCheck OTP pages finished\n");
  return OP_OK;
}

}  // namespace

// ---------------------------------------------------------------------------

int StdNand::ProgramOTP(ImagePageInfo& window) {
  return OtpRun(*this, OtpRecords{m_pProgAPI, m_pDevParms, m_pDevSectors, m_pDevSectorGroups}, window, OtpOp::kProgram);
}

int StdNand::VerifyOTP(ImagePageInfo& window) {
  return OtpRun(*this, OtpRecords{m_pProgAPI, m_pDevParms, m_pDevSectors, m_pDevSectorGroups}, window, OtpOp::kVerify);
}

int StdNand::ReadOTP(ImagePageInfo& window) {
  return OtpRun(*this, OtpRecords{m_pProgAPI, m_pDevParms, m_pDevSectors, m_pDevSectorGroups}, window, OtpOp::kRead);
}

int StdNand::BlankCheckOTP() {
  ImagePageInfo none;
  // A zeroed window is enough, as the blank check neither filters by it nor takes data from it.
  std::memset(&none, 0, sizeof none);
  return OtpRun(*this, OtpRecords{m_pProgAPI, m_pDevParms, m_pDevSectors, m_pDevSectorGroups}, none, OtpOp::kBlank);
}
