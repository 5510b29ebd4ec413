/*
 * Models a NAND flash part at the level of its bus cycles: command, address and data strobes drive
 * a mode machine, and the confirm commands 30h, 10h and D0h run a page read, program or erase.
 * Pages take memory only once they hold data, and bytes travel through a page register, or for a
 * plain read straight from the stored page. Misuse is recorded as a violation and the model goes
 * on with a defined result. Busy time is counted in status reads, so a caller must poll with 70h
 * before reading data or sending commands other than FFh. Raw access and fault injection work
 * beside the cycles.
 */
#include "sim/nand/SimNand.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace sim {

// Made on first use; a block without a record is good, erased and never programmed. EraseBlock
// drops the record of a good block again.
struct SimNand::Block {
  // Slots are numbered from 1 so that 0 can mean no memory.
  uint32_t page[kPagesPerBlock] = {};  // storage slot, 0: erased (no memory)
  // Programs since the last erase. The count stops at 255, because wrapping to 0 would hide a
  // repeated program.
  uint8_t programs[kPagesPerBlock] = {};
  uint8_t factoryMark = 0xFF;  // 0xFF: good block
};

namespace {
constexpr uint8_t kCmdRead = 0x00, kCmdReadConfirm = 0x30, kCmdProgram = 0x80, kCmdProgramConfirm = 0x10,
                  kCmdErase = 0x60, kCmdEraseConfirm = 0xD0, kCmdId = 0x90, kCmdStatus = 0x70, kCmdReset = 0xFF;
constexpr uint32_t kNoRow = 0xFFFFFFFFu;

// Whole-page loops a word at a time (a full part programs a million pages).
constexpr uint32_t kWords = SimNand::kPageBytes / 8;
static_assert(SimNand::kPageBytes % 8 == 0, "pages are whole words");

bool AllFF(const uint8_t* page) {
  for (uint32_t i = 0; i < kWords; ++i) {
    uint64_t w;
    // memcpy reads the word without assuming that the page is aligned for 64-bit access.
    std::memcpy(&w, page + 8 * i, 8);
    if (w != ~uint64_t{0}) return false;
  }
  return true;
}

// Bits can only go from 1 to 0, as in flash: F0h programmed with 3Ch leaves 30h.
void AndInto(uint8_t* dst, const uint8_t* src) {
  for (uint32_t i = 0; i < kWords; ++i) {
    uint64_t a, b;
    std::memcpy(&a, dst + 8 * i, 8);
    std::memcpy(&b, src + 8 * i, 8);
    a &= b;
    std::memcpy(dst + 8 * i, &a, 8);
  }
}
}  // namespace

const char* NandViolationName(NandViolation v) {
  switch (v) {
    case NandViolation::kDataReadWhileBusy: return "data read while busy";
    case NandViolation::kCommandInProgramSequence: return "command inside an open 80h sequence";
    case NandViolation::kResetWhileBusy: return "reset while busy";
    case NandViolation::kCycleWithCeHigh: return "cycle with CE high";
    case NandViolation::kUnknownCommand: return "unknown or unexpected command";
    case NandViolation::kRowOutOfRange: return "row beyond the device";
    case NandViolation::kColumnOutOfRange: return "column beyond the page";
    case NandViolation::kSecondProgram: return "page programmed again before erase";
    case NandViolation::kNoResetAfterPowerUp: return "first command after power-up not FFh";
    case NandViolation::kCommandWhileBusy: return "command while busy";
    case NandViolation::kUnexpectedAddress: return "unexpected address cycle";
    case NandViolation::kUnexpectedDataIn: return "data input outside a program sequence";
    case NandViolation::kAddressCycleCount: return "wrong number of address cycles";
    case NandViolation::kReadPastPageEnd: return "transfer past the page end";
    case NandViolation::kCycleWhilePoweredOff: return "cycle while powered off";
    case NandViolation::kDataReadNotLoaded: return "data read of a page never loaded with 30h";
    case NandViolation::kFactoryBadErased: return "erase of a factory-bad block";
    case NandViolation::kFactoryBadProgrammed: return "program of a factory-bad block (not a mark or fill)";
  }
  return "?";
}

SimNand::SimNand() : m_blocks(kBlocks) {
  RegErase();
  m_id = {kMakerId, kDeviceId};
}

// Defined here because Block is complete only in this file, and destroying the unique_ptrs needs
// the complete type.
SimNand::~SimNand() = default;

// ---------------------------------------------------------------- storage

SimNand::Block* SimNand::BlockGet(uint32_t block) {
  // Makes the record if there is none and does not check the range, so callers must pass a block
  // below kBlocks. BlockFind checks, and makes nothing.
  std::unique_ptr<Block>& b = m_blocks[block];
  if (!b) b.reset(new Block());
  return b.get();
}

const SimNand::Block* SimNand::BlockFind(uint32_t block) const {
  return block < kBlocks ? m_blocks[block].get() : nullptr;
}

// Returns the page's memory and gives it some if it has none. `init` matters only for a new page,
// and null means all FFh; a page already stored comes back with its contents untouched.
uint8_t* SimNand::PageMake(uint32_t block, uint32_t page, const uint8_t* init) {
  RegOwn();  // the page data-out reads may be the slot about to be reused
  Block* b = BlockGet(block);
  uint32_t& slot = b->page[page];
  if (slot != 0) return Slot(slot);
  // Slots given back by an erase are used before new ones, so memory grows with the pages stored
  // at one time and not with the pages ever written.
  if (!m_freeSlots.empty()) {
    slot = m_freeSlots.back();
    m_freeSlots.pop_back();
  } else {
    // A new slab is needed whenever the slots made so far fill the existing ones exactly. Slabs
    // are separate allocations, so adding one does not move stored pages and pointers into them
    // stay valid.
    if (m_slotsMade % kSlabPages == 0) m_slabs.emplace_back(new uint8_t[size_t{kSlabPages} * kPageBytes]);
    slot = ++m_slotsMade;
  }
  ++m_storedPages;
  uint8_t* p = Slot(slot);
  if (init)
    std::memcpy(p, init, kPageBytes);
  else
    std::memset(p, 0xFF, kPageBytes);
  return p;
}

// Null means the page has no bytes of its own, either because it reads as erased or because the
// address is out of range.
uint8_t* SimNand::PageFind(uint32_t block, uint32_t page) {
  Block* b = block < kBlocks ? m_blocks[block].get() : nullptr;
  return (b && page < kPagesPerBlock && b->page[page] != 0) ? Slot(b->page[page]) : nullptr;
}

const uint8_t* SimNand::PageFind(uint32_t block, uint32_t page) const {
  const Block* b = BlockFind(block);
  return (b && page < kPagesPerBlock && b->page[page] != 0) ? Slot(b->page[page]) : nullptr;
}

// ---------------------------------------------------------------- records

void SimNand::Violation(NandViolation v, uint8_t cmd) {
  // The count keeps rising after the list is full, so ViolationCount can exceed the number of
  // events listed.
  ++m_violationCounts[static_cast<size_t>(v)];
  if (m_violations.size() < kMaxEvents) m_violations.push_back({v, cmd, m_opRow, m_column});
}

size_t SimNand::ViolationCount(NandViolation v) const {
  return static_cast<size_t>(m_violationCounts[static_cast<size_t>(v)]);
}

size_t SimNand::ViolationCount() const {
  uint64_t n = 0;
  for (size_t i = 0; i < kNandViolationKinds; ++i) n += m_violationCounts[i];
  return static_cast<size_t>(n);
}

void SimNand::ViolationsClear() {
  m_violations.clear();
  std::memset(m_violationCounts, 0, sizeof m_violationCounts);
}

std::string SimNand::ViolationsText() const {
  std::string s;
  char line[128];
  for (const NandEvent& e : m_violations) {
    std::snprintf(line, sizeof line, "%s (cmd %02Xh, row 0x%X, column %u)\n", NandViolationName(e.kind), e.command,
                  e.row, e.column);
    s += line;
  }
  if (ViolationCount() > m_violations.size()) s += "... (more not listed)\n";
  return s;
}

// ---------------------------------------------------------------- cycles

void SimNand::BusyStart(uint32_t polls) {
  // `polls` is the number of status reads that will still show busy. With 0 the operation is done
  // at once, unless the part is set to stay stuck.
  m_busy = polls;
  m_busyOp = polls > 0 || m_stuckBusy;
}

uint8_t SimNand::Status() const {
  // The write-protect bit is inverted: set means not protected. The fail bit shows only once the
  // operation has finished.
  uint8_t s = m_wpLow ? 0 : kStatusNotProtected;
  if (!m_busyOp) {
    s |= kStatusReady | kStatusArrayReady;
    if (m_fail) s |= kStatusFail;
  }
  return s;
}

// The first two address cycles are the column and the next three the row, each low byte first: 00
// 08 41 00 00 gives column 0x800 and row 0x41.
uint32_t SimNand::AddrColumn() const { return m_addr[0] | static_cast<uint32_t>(m_addr[1]) << 8; }

uint32_t SimNand::AddrRow() const {
  return m_addr[2] | static_cast<uint32_t>(m_addr[3]) << 8 | static_cast<uint32_t>(m_addr[4]) << 16;
}

// A wrong count is only recorded. Callers ignore the result, fill missing bytes with 0 and carry
// on.
bool SimNand::AddrCountOk(unsigned expected, uint8_t cmd) {
  if (m_addrCount == expected) return true;
  Violation(NandViolation::kAddressCycleCount, cmd);
  return false;
}

// Stored pages are not touched. Programs and erases change them at the confirm command, so a reset
// during the busy time does not undo them.
void SimNand::Reset() {
  m_mode = Mode::kIdle;
  m_outMode = Mode::kIdle;
  m_fail = false;
  m_addrCount = 0;
  m_needReset = false;
  ++m_counters.resets;
  BusyStart(m_timing.tRST);
}

// Transferred bytes are counted from how far the column moved, so the fast paths need only advance
// `m_column`. From base 0 to column 100 adds 100, and moving the base makes a second call add
// nothing. It must run before the mode or column is changed.
void SimNand::Fold() {
  if (m_mode == Mode::kProgData)
    m_counters.dataIn += m_column - m_foldBase;
  else if (m_mode == Mode::kDataOut)
    m_counters.dataOut += m_column - m_foldBase;
  m_foldBase = m_column;
}

// Adds the open transfer to a copy, so the counters are right in mid-transfer without changing any
// state.
NandCounters SimNand::Counters() const {
  NandCounters c = m_counters;
  if (m_mode == Mode::kProgData) c.dataIn += m_column - m_foldBase;
  if (m_mode == Mode::kDataOut) c.dataOut += m_column - m_foldBase;
  return c;
}

void SimNand::Command(uint8_t cmd) {
  if (!m_powered) {
    Violation(NandViolation::kCycleWhilePoweredOff, cmd);
    return;
  }
  Fold();
  ++m_counters.commands;
  m_lastCmd = cmd;
  m_unloadedNoted = false;
  // Reported once per power-up: the flag is cleared here, and the command is then carried out as
  // usual.
  if (m_needReset && cmd != kCmdReset) {
    Violation(NandViolation::kNoResetAfterPowerUp, cmd);
    m_needReset = false;
  }
  if (m_otp && OtpCommand(cmd)) return;
  if (cmd == kCmdReset) {
    // A reset while busy is noted but still takes effect.
    if (m_busyOp) Violation(NandViolation::kResetWhileBusy, cmd);
    Reset();
    return;
  }
  if (cmd == kCmdStatus) {
    // Status interrupts output; 00h without an address resumes it.
    if (m_mode == Mode::kDataOut || m_mode == Mode::kIdOut) m_outMode = m_mode;
    // 70h also abandons an open program: a later 10h no longer finds the sequence, is reported as
    // unexpected and programs nothing.
    if (m_mode == Mode::kProgAddr || m_mode == Mode::kProgData)
      Violation(NandViolation::kCommandInProgramSequence, cmd);
    m_mode = Mode::kStatus;
    return;
  }
  // Must come after FFh and 70h, the two commands accepted while busy.
  if (m_busyOp) {
    // The part ignores everything but 70h and FFh while busy.
    Violation(NandViolation::kCommandWhileBusy, cmd);
    return;
  }
  const bool progOpen = m_mode == Mode::kProgAddr || m_mode == Mode::kProgData;
  // Only 10h may end an open program sequence. Any other command drops the data sent so far, and
  // then still runs itself below.
  if (progOpen && cmd != kCmdProgramConfirm) {
    Violation(NandViolation::kCommandInProgramSequence, cmd);
    m_mode = Mode::kIdle;
  }
  switch (cmd) {
    case kCmdRead:
      // Remembers the interrupted output. If a data strobe follows with no address cycle between,
      // DataOutSlow returns to it.
      if (m_mode == Mode::kDataOut || m_mode == Mode::kIdOut) m_outMode = m_mode;
      m_mode = Mode::kReadAddr;
      m_addrCount = 0;
      break;
    case kCmdReadConfirm:
      // 30h counts only after 00h. The pair 00h, 30h without an address is allowed and repeats the
      // last read.
      if (m_mode != Mode::kReadAddr) {
        Violation(NandViolation::kUnknownCommand, cmd);
        m_mode = Mode::kIdle;
        break;
      }
      StartRead();
      break;
    case kCmdProgram:
      m_mode = Mode::kProgAddr;
      m_addrCount = 0;
      m_outMode = Mode::kIdle;
      m_overrunNoted = false;
      // The register starts afresh, so bytes left from an earlier read are not programmed along
      // with the new data.
      RegErase();
      break;
    case kCmdProgramConfirm:
      if (!progOpen) {
        Violation(NandViolation::kUnknownCommand, cmd);
        m_mode = Mode::kIdle;
        break;
      }
      StartProgram();
      break;
    case kCmdErase:
      m_mode = Mode::kEraseAddr;
      m_addrCount = 0;
      break;
    case kCmdEraseConfirm:
      if (m_mode != Mode::kEraseAddr) {
        Violation(NandViolation::kUnknownCommand, cmd);
        m_mode = Mode::kIdle;
        break;
      }
      StartErase();
      break;
    case kCmdId:
      m_mode = Mode::kIdAddr;
      m_addrCount = 0;
      m_outMode = Mode::kIdle;
      break;
    default:
      Violation(NandViolation::kUnknownCommand, cmd);
      m_mode = Mode::kIdle;
      break;
  }
}

void SimNand::Address(uint8_t byte) {
  if (!m_powered) {
    Violation(NandViolation::kCycleWhilePoweredOff, m_lastCmd);
    return;
  }
  ++m_counters.addresses;
  switch (m_mode) {
    case Mode::kReadAddr:
    case Mode::kProgAddr:
    case Mode::kEraseAddr:
    case Mode::kIdAddr: break;
    default: Violation(NandViolation::kUnexpectedAddress, m_lastCmd); return;
  }
  // Extra cycles are counted but not stored, so a sixth read address cycle still shows up as a
  // wrong count at the confirm.
  if (m_addrCount < sizeof m_addr) m_addr[m_addrCount] = byte;
  ++m_addrCount;
  if (m_mode == Mode::kIdAddr) {
    // Only address 00h gives the ID bytes; after any other address the output reads FFh.
    m_idValid = byte == 0x00;
    m_idPos = 0;
    m_mode = Mode::kIdOut;
    m_outMode = Mode::kIdOut;
  } else if (m_mode == Mode::kProgAddr && m_addrCount == 5) {
    // The fifth cycle opens the data phase by itself. One more address cycle then counts as
    // unexpected.
    m_mode = Mode::kProgData;
    m_opRow = AddrRow();
    m_column = m_foldBase = AddrColumn();
    if (m_column >= kPageBytes) Violation(NandViolation::kColumnOutOfRange, m_lastCmd);
  }
}

void SimNand::DataInSlow(uint8_t byte) {
  if (!m_powered) {
    Violation(NandViolation::kCycleWhilePoweredOff, m_lastCmd);
    return;
  }
  if (m_mode == Mode::kProgAddr) {
    // Data before the fifth address cycle: take what was given.
    AddrCountOk(5, m_lastCmd);
    // Missing cycles count as 0: after only two, the column is as given and the row is 0.
    for (unsigned i = m_addrCount; i < 5; ++i) m_addr[i] = 0;
    m_addrCount = 5;
    m_mode = Mode::kProgData;
    m_opRow = AddrRow();
    m_column = m_foldBase = AddrColumn();
  }
  if (m_mode != Mode::kProgData) {
    // Counted directly, because the column does not move here and Fold would miss the byte. The
    // same holds for bytes past the page end below.
    ++m_counters.dataIn;
    Violation(NandViolation::kUnexpectedDataIn, m_lastCmd);
    return;
  }
  if (m_column < kPageBytes) {
    RegOwn();
    m_reg[m_column++] = byte;
    return;
  }
  ++m_counters.dataIn;
  // One violation per sequence is enough; the flag is cleared again at 80h and at the next read.
  if (!m_overrunNoted) {
    m_overrunNoted = true;
    Violation(NandViolation::kReadPastPageEnd, m_lastCmd);
  }
}

void SimNand::DataInBlock(const uint8_t* data, size_t count) {
  RegOwn();
  if (m_mode == Mode::kProgData && m_column < kPageBytes) {
    // Copies up to the page end in one go and leaves the rest to single cycles, which record the
    // overrun. With 16 bytes of room and 20 given, 16 are copied and 4 go through DataIn.
    size_t n = std::min<size_t>(count, kPageBytes - m_column);
    std::memcpy(m_reg + m_column, data, n);
    m_column += static_cast<uint32_t>(n);
    data += n;
    count -= n;
  }
  for (size_t i = 0; i < count; ++i) DataIn(data[i]);
}

void SimNand::DataInRepeat(uint8_t byte, size_t count) {
  RegOwn();
  if (m_mode == Mode::kProgData && m_column < kPageBytes) {
    size_t n = std::min<size_t>(count, kPageBytes - m_column);
    std::memset(m_reg + m_column, byte, n);
    m_column += static_cast<uint32_t>(n);
    count -= n;
  }
  for (size_t i = 0; i < count; ++i) DataIn(byte);
}

void SimNand::DataOutBlock(uint8_t* dst, size_t count) {
  size_t i = 0;
  // The first strobe settles the mode (00h after 70h resumes the output).
  if (count > 0 && m_mode != Mode::kDataOut) dst[i++] = DataOut();
  // Only a ready page read may be copied in bulk. Busy reads, status, ID and bytes past the page
  // end need the per-byte handling below.
  if (m_mode == Mode::kDataOut && !m_busyOp && m_column < kPageBytes && i < count) {
    const size_t n = std::min<size_t>(count - i, kPageBytes - m_column);
    std::memcpy(dst + i, m_out + m_column, n);
    m_column += static_cast<uint32_t>(n);  // counted from the column advance (Fold)
    i += n;
  }
  for (; i < count; ++i) dst[i] = DataOut();
}

uint8_t SimNand::DataOutSlow() {
  if (!m_powered) return kNoResponse;
  if (m_mode == Mode::kReadAddr) {
    if (m_addrCount == 0) {
      // 00h after 70h: back to the interrupted output. With none (after a
      // reset, whose sequence ends in a lone 00h) the strobe reads nothing
      // the engine uses: the flushing reads.
      m_mode = m_outMode;
      m_foldBase = m_column;
    } else {
      // An address without 30h: the page register holds no page of this
      // read, only stale bytes.
      ++m_counters.dataOut;
      // Reported once per command, since Command clears the flag; every such strobe still reads
      // FFh.
      if (!m_unloadedNoted) {
        m_unloadedNoted = true;
        Violation(NandViolation::kDataReadNotLoaded, m_lastCmd);
      }
      return 0xFF;
    }
  }
  if (m_mode == Mode::kDataOut && !m_busyOp && m_column < kPageBytes) return m_out[m_column++];
  // The strobes from here on leave the column where it is, so they are counted one by one.
  ++m_counters.dataOut;
  switch (m_mode) {
    case Mode::kStatus: {
      ++m_counters.statusReads;
      const uint8_t s = Status();
      // The status is taken before the countdown, so a busy time of 2 shows busy twice and ready
      // on the third read. While stuck, the count still runs out but the part stays busy.
      if (m_busyOp && m_busy > 0) {
        if (--m_busy == 0 && !m_stuckBusy) m_busyOp = false;
      }
      return s;
    }
    case Mode::kDataOut:
      if (m_busyOp) {
        Violation(NandViolation::kDataReadWhileBusy, m_lastCmd);
        return 0xFF;
      }
      if (!m_overrunNoted) {
        m_overrunNoted = true;
        Violation(NandViolation::kReadPastPageEnd, m_lastCmd);
      }
      return 0xFF;
    case Mode::kIdOut:
      if (m_busyOp) {
        Violation(NandViolation::kDataReadWhileBusy, m_lastCmd);
        return 0xFF;
      }
      if (m_idValid && m_idPos < m_id.size()) return m_id[m_idPos++];
      return 0xFF;
    default: return 0xFF;  // RE outside an output phase: nothing driven
  }
}

void SimNand::CeHighCycle() { Violation(NandViolation::kCycleWithCeHigh, m_lastCmd); }

// ---------------------------------------------------------------- operations

void SimNand::StartRead() {
  uint32_t row, column;
  if (m_addrCount == 0) {
    // 30h again without an address re-reads the last page (two-cycle read quirk).
    row = m_lastReadRow;
    column = m_lastReadColumn;
  } else {
    if (m_addrCount < 5) {
      AddrCountOk(5, kCmdReadConfirm);
      for (unsigned i = m_addrCount; i < 5; ++i) m_addr[i] = 0;
    } else {
      AddrCountOk(5, kCmdReadConfirm);
    }
    row = AddrRow();
    column = AddrColumn();
  }
  // Kept even for a row out of range, so a repeat without an address hits the same violation
  // again.
  m_lastReadRow = row;
  m_lastReadColumn = column;
  m_opRow = row;
  m_column = m_foldBase = column;
  m_overrunNoted = false;
  m_fail = false;
  ++m_counters.pageReads;
  if (row >= kRows) {
    Violation(NandViolation::kRowOutOfRange, kCmdReadConfirm);
    RegErase();
  } else {
    const uint32_t block = row / kPagesPerBlock, page = row % kPagesPerBlock;
    const uint8_t* p = PageFind(block, page);
    // Flips apply to what is read and not to the stored page, so each read of this row shows them
    // until InjectionsClear.
    const bool flipped = std::any_of(m_flips.begin(), m_flips.end(),
                                     [row](const Flip& f) { return f.row == row && f.bit / 8 < kPageBytes; });
    if (p != nullptr && !flipped) {
      // No copy is made: output comes straight from the stored page. That is why code about to
      // change or reuse page memory calls RegOwn first.
      m_out = p;
    } else {
      RegErase();
      if (p != nullptr) std::memcpy(m_reg, p, kPageBytes);
      // Bit 13 is byte 1, mask 20h. Flips are XORed, so the same bit injected twice cancels out.
      for (const Flip& f : m_flips)
        if (f.row == row && f.bit / 8 < kPageBytes) m_reg[f.bit / 8] ^= static_cast<uint8_t>(1u << (f.bit % 8));
    }
  }
  if (column >= kPageBytes) Violation(NandViolation::kColumnOutOfRange, kCmdReadConfirm);
  m_mode = Mode::kDataOut;
  m_outMode = Mode::kDataOut;
  BusyStart(m_timing.tR);
  if (m_otpMode) OtpPageLoad(row);
}

void SimNand::StartProgram() {
  RegOwn();
  // Still in the address phase means fewer than five address cycles and no data. The missing bytes
  // count as 0 and the program goes ahead.
  if (m_mode == Mode::kProgAddr) {
    AddrCountOk(5, kCmdProgramConfirm);
    for (unsigned i = m_addrCount; i < 5; ++i) m_addr[i] = 0;
    m_opRow = AddrRow();
  }
  m_mode = Mode::kIdle;
  m_outMode = Mode::kIdle;
  const uint32_t row = m_opRow;
  ++m_counters.programs;
  m_fail = false;
  // Leaves before any busy time starts and before the operation is logged, though the program
  // counter above has already counted it.
  if (m_wpLow) return;  // protected: no change, status bit 7 low
  if (m_otpMode) {
    OtpPageProgram(row);
    return;
  }
  if (row >= kRows) {
    Violation(NandViolation::kRowOutOfRange, kCmdProgramConfirm);
    m_fail = true;
    m_ops.push_back({NandOp::kProgram, true, row});
    BusyStart(m_timing.tPROG);
    return;
  }
  const uint32_t block = row / kPagesPerBlock, page = row % kPagesPerBlock;
  // Each entry is the block shifted left by 8 plus the page, with FFh for any page: 0x5FF fails
  // every page of block 5. A failed program leaves both the page and its program count unchanged.
  for (uint32_t f : m_progFail)
    if ((f >> 8) == block && ((f & 0xFF) == 0xFF || (f & 0xFF) == page)) m_fail = true;
  if (!m_fail) {
    Block* b = BlockGet(block);
    if (b->factoryMark != 0xFF) {
      bool markOrFill = true;
      // Writing only 00h and FFh bytes to a factory-bad block is accepted, as marks and fills do.
      for (uint32_t i = 0; i < kPageBytes && markOrFill; ++i) markOrFill = m_reg[i] == 0x00 || m_reg[i] == 0xFF;
      if (!markOrFill) Violation(NandViolation::kFactoryBadProgrammed, kCmdProgramConfirm);
    }
    // Noted but still carried out: the new data is ANDed into the old.
    if (b->programs[page] > 0) Violation(NandViolation::kSecondProgram, kCmdProgramConfirm);
    if (b->programs[page] < 0xFF) ++b->programs[page];
    // Must come before the page is stored, because it writes the check bytes into the register.
    if (OnChipEcc(block)) OnChipEccApply();
    // Programming only clears bits: an all-FFh register changes nothing, and
    // a page with no bytes yet (all FFh) takes the register as it is.
    if (!AllFF(m_reg)) {
      if (uint8_t* p = PageFind(block, page))
        AndInto(p, m_reg);
      else
        PageMake(block, page, m_reg);
    }
  }
  m_ops.push_back({NandOp::kProgram, m_fail, row});
  BusyStart(m_timing.tPROG);
}

void SimNand::StartErase() {
  AddrCountOk(3, kCmdEraseConfirm);
  for (unsigned i = m_addrCount; i < 3; ++i) m_addr[i] = 0;
  // An erase sends only the three row cycles, so they sit at the start of `m_addr` and AddrRow,
  // which skips two column bytes, does not fit.
  const uint32_t row = m_addr[0] | static_cast<uint32_t>(m_addr[1]) << 8 | static_cast<uint32_t>(m_addr[2]) << 16;
  m_opRow = row;
  m_mode = Mode::kIdle;
  m_outMode = Mode::kIdle;
  ++m_counters.erases;
  m_fail = false;
  if (m_wpLow) return;
  // The page part of the row is ignored: any row in the block erases all of it.
  const uint32_t block = row / kPagesPerBlock;
  if (row < kRows && FactoryBad(block)) Violation(NandViolation::kFactoryBadErased, kCmdEraseConfirm);
  if (row >= kRows) {
    Violation(NandViolation::kRowOutOfRange, kCmdEraseConfirm);
    m_fail = true;
  } else if (std::find(m_eraseFail.begin(), m_eraseFail.end(), block) != m_eraseFail.end()) {
    m_fail = true;
  } else {
    // The bad-block mark survives the erase unless its loss was injected for this block.
    EraseBlock(block, std::find(m_markLoss.begin(), m_markLoss.end(), block) == m_markLoss.end());
  }
  m_ops.push_back({NandOp::kErase, m_fail, row >= kRows ? row : block * kPagesPerBlock});
  BusyStart(m_timing.tBERS);
}

// ---------------------------------------------------------------- power, injection

void SimNand::PowerSet(bool on) {
  // Stored pages survive a power cycle, but the page register, the open sequence and any busy time
  // are lost. Setting the state it already has does nothing.
  if (on == m_powered) return;
  Fold();
  m_powered = on;
  m_mode = Mode::kIdle;
  m_outMode = Mode::kIdle;
  m_busy = 0;
  m_busyOp = false;
  m_fail = false;
  m_addrCount = 0;
  RegErase();
  if (on) m_needReset = true;
}

void SimNand::ExtraIdSet(const std::vector<uint8_t>& extra) {
  // Stored even while an override is active, so that InjectionsClear can rebuild the normal ID
  // from it.
  m_extraId = extra;
  if (!m_idOverridden) {
    m_id = {kMakerId, kDeviceId};
    m_id.insert(m_id.end(), extra.begin(), extra.end());
  }
}

void SimNand::IdOverride(const std::vector<uint8_t>& id) {
  m_id = id;
  m_idOverridden = true;
}

void SimNand::FactoryBadSet(uint32_t block, uint8_t mark) {
  if (block >= kBlocks) return;
  Block* b = BlockGet(block);
  b->factoryMark = mark;
  // The mark goes into the first spare byte of pages 0 and 1, leaving their other bytes as they
  // were. The block record keeps a copy, so FactoryBad does not depend on the page contents.
  for (uint32_t page = 0; page < 2; ++page) PageMake(block, page)[kMainBytes] = mark;
}

bool SimNand::FactoryBad(uint32_t block) const {
  const Block* b = BlockFind(block);
  return b && b->factoryMark != 0xFF;
}

void SimNand::MarkLossInject(uint32_t block) { m_markLoss.push_back(block); }

void SimNand::ProgramFailInject(uint32_t block, int page) {
  // A negative page becomes FFh, which StartProgram takes as any page of the block.
  m_progFail.push_back(block << 8 | (page < 0 ? 0xFFu : static_cast<uint32_t>(page) & 0xFFu));
}

void SimNand::EraseFailInject(uint32_t block) { m_eraseFail.push_back(block); }

void SimNand::ReadFlipInject(uint32_t block, uint32_t page, const std::vector<uint32_t>& bits) {
  const uint32_t row = block * kPagesPerBlock + page;
  for (uint32_t bit : bits) m_flips.push_back({row, bit});
}

void SimNand::ReadFlipInject(uint32_t block, uint32_t page, uint32_t count, uint32_t firstBit) {
  const uint32_t row = block * kPagesPerBlock + page;
  for (uint32_t i = 0; i < count; ++i) m_flips.push_back({row, firstBit + i});
}

void SimNand::OnChipEccSet(uint32_t first, uint32_t count) {
  // The table stays empty until first needed, and OnChipEcc answers false for it through its size
  // test.
  if (m_onChipEcc.empty()) m_onChipEcc.assign(kBlocks, false);
  // The sum is formed in 64 bits, so a very large `count` cannot wrap round; the loop stops at the
  // last block.
  for (uint64_t b = first; b < uint64_t(first) + count && b < kBlocks; ++b) m_onChipEcc[size_t(b)] = true;
}

bool SimNand::OnChipEcc(uint32_t block) const { return block < m_onChipEcc.size() && m_onChipEcc[block]; }

// The check bytes are the part's business, not a code the module knows: a
// 64-bit FNV-1a of the protected bytes serves, since only their presence
// matters to the module.
void SimNand::OnChipEccApply() {
  constexpr uint32_t kSectorBytes = kMainBytes / (kSpareBytes / kEccSegmentBytes);
  for (uint32_t k = 0; k < kSpareBytes / kEccSegmentBytes; ++k) {
    const uint8_t* main = m_reg + k * kSectorBytes;
    const uint8_t* user = m_reg + kMainBytes + k * kEccSegmentBytes + 4;
    uint8_t* check = m_reg + kMainBytes + k * kEccSegmentBytes + kEccCheckColumn;
    bool erased = true;
    uint64_t h = 0xCBF29CE484222325ull;
    auto mix = [&](const uint8_t* p, uint32_t n) {
      for (uint32_t i = 0; i < n; ++i) {
        erased = erased && p[i] == 0xFF;
        h = (h ^ p[i]) * 0x100000001B3ull;
      }
    };
    mix(main, kSectorBytes);
    mix(user, 4);
    // A sector with all bytes FFh gets FFh check bytes, so programming an erased page leaves the
    // register all FFh and stores nothing. Otherwise the hash is written high byte first; the
    // shift runs from 56 down to 0, so there can be at most 8 check bytes.
    for (uint32_t i = 0; i < kEccCheckBytes; ++i) check[i] = erased ? 0xFF : uint8_t(h >> (56 - 8 * i));
  }
}

// Status reads keep counting down while the part is stuck. If polls remain when it is released,
// the operation finishes through the usual countdown.
void SimNand::StuckBusySet(bool stuck) {
  m_stuckBusy = stuck;
  // An operation whose busy time ran out while stuck is done now.
  if (!stuck && m_busyOp && m_busy == 0) m_busyOp = false;
}

void SimNand::InjectionsClear() {
  m_progFail.clear();
  m_eraseFail.clear();
  m_markLoss.clear();
  m_flips.clear();
  m_wpLow = false;
  // Must be cleared before ExtraIdSet, which leaves the ID alone while an override is active.
  // Factory marks and the on-chip ECC range are not injections and stay.
  m_idOverridden = false;
  ExtraIdSet(m_extraId);
  StuckBusySet(false);
}

// ---------------------------------------------------------------- raw access

void SimNand::RawRead(uint32_t block, uint32_t page, uint8_t* dst, uint32_t column, uint32_t len) const {
  if (len == 0 || !dst) return;
  // A column past the page gives 0 here, so the whole destination is filled with FFh.
  const uint32_t n = column < kPageBytes ? std::min(len, kPageBytes - column) : 0;
  const uint8_t* p = (block < kBlocks && page < kPagesPerBlock) ? PageFind(block, page) : nullptr;
  if (p && n)
    std::memcpy(dst, p + column, n);
  else
    std::memset(dst, 0xFF, n);
  // Bytes beyond the page read as erased too.
  if (len > n) std::memset(dst + n, 0xFF, len - n);
}

std::vector<uint8_t> SimNand::RawPage(uint32_t block, uint32_t page) const {
  std::vector<uint8_t> v(kPageBytes);
  RawRead(block, page, v.data());
  return v;
}

void SimNand::RawWrite(uint32_t block, uint32_t page, const uint8_t* src, uint32_t column, uint32_t len) {
  if (block >= kBlocks || page >= kPagesPerBlock || column >= kPageBytes || len == 0 || !src) return;
  const uint32_t n = std::min(len, kPageBytes - column);
  // Overwrites the bytes, so unlike a program it can turn 0 bits back to 1, and it does not raise
  // the program count. A length reaching past the page is cut off.
  std::memcpy(PageMake(block, page) + column, src, n);
}

void SimNand::RawErase(uint32_t block) { EraseBlock(block, true); }

void SimNand::EraseBlock(uint32_t block, bool keepMark) {
  // Comes before any slot is given back, because data-out may still be reading one of these pages.
  RegOwn();
  if (block >= kBlocks) return;
  std::unique_ptr<Block>& b = m_blocks[block];
  if (!b) return;
  for (uint32_t page = 0; page < kPagesPerBlock; ++page) {
    if (b->page[page] != 0) {
      m_freeSlots.push_back(b->page[page]);
      b->page[page] = 0;
      --m_storedPages;
    }
    b->programs[page] = 0;
  }
  // A bad block keeps its record even when the mark bytes are lost, so FactoryBad stays true while
  // the pages read as erased. Kept marks are written into fresh pages, since the loop above has
  // released all of them.
  const uint8_t mark = b->factoryMark;
  if (mark != 0xFF && keepMark)
    for (uint32_t page = 0; page < 2; ++page) PageMake(block, page)[kMainBytes] = mark;
  else if (mark == 0xFF)
    b.reset();
}

// Tells whether the page has memory, not whether it was programmed: programming only FFh into an
// erased page stores nothing, yet ProgramCount goes up.
bool SimNand::PageStored(uint32_t block, uint32_t page) const { return PageFind(block, page) != nullptr; }

uint32_t SimNand::ProgramCount(uint32_t block, uint32_t page) const {
  const Block* b = BlockFind(block);
  return (b && page < kPagesPerBlock) ? b->programs[page] : 0;
}

}  // namespace sim
