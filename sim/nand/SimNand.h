// Stand-in for one 4 Gbit x8 SLC NAND part in one socket.
//
// The board calls Command/Address/DataIn/DataOut for every bus cycle the
// socket takes part in. Busy time is counted in status reads (each RE after
// 70h is one poll) because the module's CPU delay loops take no time here.
//
// Storage model: the part has one page register. A read (00h..30h) loads the
// addressed page into it (with injected bit flips applied) and data output
// streams from the column. A program (80h) fills the register with FFh, data
// input writes it from the column, and 10h ANDs the whole register into the
// page, so a partial-page program (fewer than 2,112 bytes) leaves the rest of
// the page unchanged. Only pages that were written take memory: 2,112 bytes
// each, taken from slabs the part keeps (an erase hands them back for reuse),
// so a full part costs little more than the bytes it holds.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace sim {

// Things the part's protocol forbids or the module should never do; recorded
// for tests, never fatal.
enum class NandViolation : uint8_t {
  kDataReadWhileBusy,         // RE in data/ID output mode while busy
  kCommandInProgramSequence,  // a command other than 10h/FFh after 80h
  kResetWhileBusy,
  kCycleWithCeHigh,  // socket active but its CE deselected
  kUnknownCommand,
  kRowOutOfRange,        // row beyond the device (never wrapped)
  kColumnOutOfRange,     // column >= 2,112
  kSecondProgram,        // page programmed again without an erase
  kNoResetAfterPowerUp,  // first command after power-up was not FFh
  kCommandWhileBusy,     // a command other than 70h/FFh while busy
  kUnexpectedAddress,    // address cycle outside an addressing sequence
  kUnexpectedDataIn,     // data input outside an open 80h sequence
  kAddressCycleCount,    // too few/many address cycles for the command
  kReadPastPageEnd,      // data output beyond the page register
  kCycleWhilePoweredOff,
  kDataReadNotLoaded,  // data output after 00h and an address but no 30h
  // A factory-bad block erased (the erase may take its mark with it), or
  // programmed with data other than a mark or a fill (bytes other than
  // 00h and FFh): the module must leave such blocks alone.
  kFactoryBadErased,
  kFactoryBadProgrammed,
};
constexpr size_t kNandViolationKinds = static_cast<size_t>(NandViolation::kFactoryBadProgrammed) + 1;

const char* NandViolationName(NandViolation v);

struct NandEvent {
  NandViolation kind;
  uint8_t command;  // command in effect (or the offending command)
  uint32_t row;     // row of the operation in effect (0xFFFFFFFF if none)
  uint32_t column;
};

// Busy times in status polls.
struct NandTiming {
  uint32_t tR = 3;
  uint32_t tPROG = 5;
  uint32_t tBERS = 20;
  uint32_t tRST = 2;
};

struct NandCounters {
  uint64_t commands = 0;
  uint64_t addresses = 0;
  uint64_t dataIn = 0;
  uint64_t dataOut = 0;
  uint64_t statusReads = 0;
  uint64_t pageReads = 0;  // completed 00h..30h
  uint64_t programs = 0;   // completed 10h (including failed ones)
  uint64_t erases = 0;     // completed D0h (including failed ones)
  uint64_t resets = 0;
};

// A completed program or erase, in order (tests check which rows each socket got).
struct NandOp {
  enum Kind : uint8_t { kProgram, kErase } kind;
  bool failed;   // before the row: 8 bytes per operation, not 12
  uint32_t row;  // page row (block << 6 | page); erase: first page of the block
};

class SimNand {
 public:
  static constexpr uint32_t kBlocks = 4096;
  static constexpr uint32_t kPagesPerBlock = 64;
  static constexpr uint32_t kMainBytes = 2048;
  static constexpr uint32_t kSpareBytes = 64;
  static constexpr uint32_t kPageBytes = kMainBytes + kSpareBytes;
  static constexpr uint32_t kRows = kBlocks * kPagesPerBlock;
  static constexpr uint8_t kMakerId = 0xC2;
  static constexpr uint8_t kDeviceId = 0xAC;
  static constexpr uint8_t kStatusFail = 0x01;
  static constexpr uint8_t kStatusArrayReady = 0x20;
  static constexpr uint8_t kStatusReady = 0x40;
  static constexpr uint8_t kStatusNotProtected = 0x80;
  // What an unpowered socket drives on a read (no part answers).
  static constexpr uint8_t kNoResponse = 0x00;

  SimNand();
  ~SimNand();
  SimNand(const SimNand&) = delete;
  SimNand& operator=(const SimNand&) = delete;

  // ---- bus cycles (called by the board) ----
  void Command(uint8_t cmd);
  void Address(uint8_t byte);
  void DataIn(uint8_t byte) {
    if (m_mode == Mode::kProgData && m_column < kPageBytes) {
      m_reg[m_column++] = byte;  // counted from the column advance (Fold)
      return;
    }
    DataInSlow(byte);
  }
  // `count` data-input cycles of consecutive bytes (the board's port burst).
  void DataInBlock(const uint8_t* data, size_t count);
  // `count` data-input cycles of the same byte.
  void DataInRepeat(uint8_t byte, size_t count);
  uint8_t DataOut() {  // one RE strobe
    if (m_mode == Mode::kDataOut && !m_busyOp && m_column < kPageBytes) {
      return m_out[m_column++];
    }
    return DataOutSlow();
  }
  // `count` RE strobes into dst, exactly as `count` DataOut calls (the
  // controller's page transfer): the part's state is checked once for the
  // run that stays inside the page register.
  void DataOutBlock(uint8_t* dst, size_t count);
  void CeHighCycle();  // a cycle the socket ignored because CE was high
  // The controller ended a page transfer here on purpose (the state machine's
  // compare): the one read strobe an engine gives afterwards to flush the
  // port is not a read past the page end.
  void TransferEnded() { m_overrunNoted = true; }

  // ---- power ----
  // Power-up leaves the part awaiting FFh; power-off aborts any operation
  // (stored data survives) and makes the part answer nothing.
  void PowerSet(bool on);
  bool Powered() const { return m_powered; }

  // ---- configuration and injection ----
  void TimingSet(const NandTiming& t) { m_timing = t; }
  const NandTiming& Timing() const { return m_timing; }
  // Extra ID bytes after C2h ACh.
  void ExtraIdSet(const std::vector<uint8_t>& extra);
  // Replaces the whole ID sequence (wrong-ID injection); Reset restores defaults.
  void IdOverride(const std::vector<uint8_t>& id);
  const std::vector<uint8_t>& IdBytes() const { return m_id; }
  // Factory bad block: spare byte 0 of pages 0 and 1 = mark. The mark
  // survives erases (each one recorded as kFactoryBadErased), unless
  // MarkLossInject makes the block's erases take it: the block then reads
  // erased, though FactoryBad still names it.
  void FactoryBadSet(uint32_t block, uint8_t mark = 0x00);
  bool FactoryBad(uint32_t block) const;
  void MarkLossInject(uint32_t block);
  // Program fail at block/page (page < 0: every page of the block).
  void ProgramFailInject(uint32_t block, int page = -1);
  void EraseFailInject(uint32_t block);
  // Bits inverted on every read of the page; a position is byte * 8 + bit.
  void ReadFlipInject(uint32_t block, uint32_t page, const std::vector<uint32_t>& bitPositions);
  // `count` consecutive bit positions starting at firstBit.
  void ReadFlipInject(uint32_t block, uint32_t page, uint32_t count, uint32_t firstBit);
  // Clearing it lets an operation that ended meanwhile finish.
  void StuckBusySet(bool stuck);
  void WriteProtectSet(bool wpLow) { m_wpLow = wpLow; }
  // The part's on-chip ECC, on for blocks [first, first + count): a program
  // there writes the part's own check bytes over spare bytes 8-15 of each
  // 16-byte spare segment k, taken over main bytes 512k..512k+511 and spare
  // bytes 16k+4..16k+7 (erased check bytes for a sector left erased),
  // whatever the data input gave for them. A verify that compares the spare
  // of such a block fails, as it would on the real part. Not an injection:
  // InjectionsClear keeps it; OnChipEccClear switches it off everywhere.
  void OnChipEccSet(uint32_t first, uint32_t count);
  void OnChipEccClear() { m_onChipEcc.clear(); }
  bool OnChipEcc(uint32_t block) const;
  static constexpr uint32_t kEccSegmentBytes = 16;
  static constexpr uint32_t kEccCheckColumn = 8;  // in each segment
  static constexpr uint32_t kEccCheckBytes = 8;
  void InjectionsClear();  // program/erase fails, flips, mark losses, stuck busy, WP, ID

  // ---- OTP area (SimNandOtp.cpp) ----
  // Command bytes that enter OTP mode; empty (the default): no OTP area. In
  // OTP mode the next read or program reaches the OTP pages, which erases
  // never touch, and completes at once (the engine waits fixed times there
  // instead of polling). FFh leaves the mode.
  void OtpEntrySet(const std::vector<uint8_t>& commands);
  bool OtpMode() const { return m_otpMode; }
  std::vector<uint8_t> OtpRawPage(uint32_t block, uint32_t page) const;  // FFh where never programmed
  uint32_t OtpPrograms() const;

  // ---- raw access for tests and dumps (no cycles, no checks) ----
  // Copies `len` bytes of the page from `column` (erased bytes read FFh).
  void RawRead(uint32_t block, uint32_t page, uint8_t* dst, uint32_t column = 0, uint32_t len = kPageBytes) const;
  std::vector<uint8_t> RawPage(uint32_t block, uint32_t page) const;
  // Overwrites bytes (not an AND) and leaves the program count alone; no
  // bytes (or no source) change nothing.
  void RawWrite(uint32_t block, uint32_t page, const uint8_t* src, uint32_t column = 0, uint32_t len = kPageBytes);
  void RawErase(uint32_t block);
  bool PageStored(uint32_t block, uint32_t page) const;
  uint32_t ProgramCount(uint32_t block, uint32_t page) const;  // programs since erase
  size_t StoredPages() const { return m_storedPages; }

  // ---- observation ----
  bool Busy() const { return m_busyOp; }
  uint8_t Status() const;  // status byte without counting a poll
  uint8_t LastCommand() const { return m_lastCmd; }
  // Row of the last addressed read, program or erase (0xFFFFFFFF before any).
  uint32_t OpRow() const { return m_opRow; }
  const std::vector<NandEvent>& Violations() const { return m_violations; }
  size_t ViolationCount(NandViolation v) const;
  size_t ViolationCount() const;
  void ViolationsClear();
  NandCounters Counters() const;
  void CountersClear() {
    m_counters = NandCounters();
    m_foldBase = m_column;
  }
  // A deque: a full part records 266,240 operations, and a vector's doubling
  // would hold two copies at once near the end of a full program.
  const std::deque<NandOp>& Ops() const { return m_ops; }
  void OpsClear() { m_ops.clear(); }
  // Readable summary of the violations (for test failure messages).
  std::string ViolationsText() const;

 private:
  struct Block;
  enum class Mode : uint8_t { kIdle, kReadAddr, kProgAddr, kProgData, kEraseAddr, kIdAddr, kDataOut, kIdOut, kStatus };

  void Fold();
  void DataInSlow(uint8_t byte);
  uint8_t DataOutSlow();
  void RegOwn() {
    if (m_out != m_reg) {
      std::memcpy(m_reg, m_out, kPageBytes);
      m_out = m_reg;
    }
  }
  void RegErase() {
    std::memset(m_reg, 0xFF, sizeof m_reg);
    m_out = m_reg;
  }
  void Violation(NandViolation v, uint8_t cmd);
  void Reset();
  void EraseBlock(uint32_t block, bool keepMark);
  void StartRead();
  void StartProgram();
  struct Otp;
  struct OtpDeleter {
    void operator()(Otp* otp) const;
  };
  bool OtpCommand(uint8_t cmd);  // true: taken as part of the entry sequence
  void OtpPageLoad(uint32_t row);
  void OtpPageProgram(uint32_t row);
  void StartErase();
  void OnChipEccApply();
  Block* BlockGet(uint32_t block);
  const Block* BlockFind(uint32_t block) const;
  // The page's bytes, made (from `init`, or erased) when it has none.
  uint8_t* PageMake(uint32_t block, uint32_t page, const uint8_t* init = nullptr);
  uint8_t* PageFind(uint32_t block, uint32_t page);
  const uint8_t* PageFind(uint32_t block, uint32_t page) const;
  uint8_t* Slot(uint32_t slot) const {
    return m_slabs[(slot - 1) / kSlabPages].get() + size_t{(slot - 1) % kSlabPages} * kPageBytes;
  }
  void BusyStart(uint32_t polls);
  uint32_t AddrColumn() const;
  uint32_t AddrRow() const;
  bool AddrCountOk(unsigned expected, uint8_t cmd);

  // Hot members of the data cycles first, together.
  Mode m_mode = Mode::kIdle;
  uint32_t m_column = 0;  // output/input pointer
  bool m_busyOp = false;  // busy (stays set while stuck busy)
  // Data cycles of the inline paths are counted by how far the column
  // moved since m_foldBase, folded in whenever the mode changes.
  uint32_t m_foldBase = 0;
  NandCounters m_counters;
  uint8_t m_reg[kPageBytes];  // page register
  // What the data-out cycles read: the register, or after a read of a stored
  // page with nothing to change in it, that page itself, so a verify pass
  // does not copy every page it reads. Anything that writes the register or
  // a stored page first takes the bytes into the register (RegOwn).
  const uint8_t* m_out = m_reg;

  std::vector<std::unique_ptr<Block>> m_blocks;
  size_t m_storedPages = 0;
  // Page storage: slot n (from 1; 0 is none) is page (n - 1) % kSlabPages of
  // slab (n - 1) / kSlabPages. One allocation per 512 pages instead of one per
  // page keeps the allocator's per-page header and time out of a full part.
  static constexpr uint32_t kSlabPages = 512;
  std::vector<std::unique_ptr<uint8_t[]>> m_slabs;
  uint32_t m_slotsMade = 0;           // slots handed out of the slabs so far
  std::vector<uint32_t> m_freeSlots;  // slots of erased pages, reused first
  uint8_t m_addr[8] = {};
  unsigned m_addrCount = 0;
  Mode m_outMode = Mode::kIdle;  // data/ID output mode to resume after 70h + 00h
  uint32_t m_opRow = 0xFFFFFFFFu;
  uint8_t m_lastCmd = 0;
  uint32_t m_busy = 0;           // busy polls left
  bool m_overrunNoted = false;   // one kReadPastPageEnd per sequence
  bool m_unloadedNoted = false;  // one kDataReadNotLoaded per sequence
  uint32_t m_lastReadRow = 0;    // for 30h re-issued without an address
  uint32_t m_lastReadColumn = 0;
  bool m_fail = false;
  bool m_powered = true;
  bool m_needReset = true;
  bool m_stuckBusy = false;
  bool m_wpLow = false;
  uint8_t m_idPos = 0;
  bool m_idValid = false;  // 90h address was 00h
  bool m_idOverridden = false;

  NandTiming m_timing;
  std::vector<uint8_t> m_id;
  std::vector<uint8_t> m_extraId;
  std::vector<uint32_t> m_progFail;  // block << 8 | page, page 0xFF = whole block
  std::vector<uint32_t> m_eraseFail;
  std::vector<uint32_t> m_markLoss;  // factory-bad blocks whose erases take the mark
  std::vector<bool> m_onChipEcc;     // per block; empty: off everywhere
  struct Flip {
    uint32_t row;
    uint32_t bit;
  };
  std::vector<Flip> m_flips;

  static constexpr size_t kMaxEvents = 4096;  // counts go on beyond this
  std::vector<NandEvent> m_violations;
  uint64_t m_violationCounts[kNandViolationKinds] = {};
  std::deque<NandOp> m_ops;

  std::unique_ptr<Otp, OtpDeleter> m_otp;
  bool m_otpMode = false;
};

}  // namespace sim
