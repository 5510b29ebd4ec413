// FPGA state machine, bit-error counters, block RAM and image stream.
#include <cstring>

#include "tests/sim_board/board_fixture.h"

namespace simtest {
namespace {

// One row per FPGA revision under test. buf2 and field describe the same second buffer, once as a
// bus address for the processor and once as the engine's offset, so they have to change together.
struct FpgaClass {
  const char* name;
  uint16_t version;
  uint8_t revision;
  uint32_t buf1, buf2;
  uint32_t field;  // second-buffer field the engine ORs into SM_LENGTH << 16
  // streamed makes Start set a block RAM offset as well. records means 8-bit error sums per DUT
  // plus a record table; without it the sums are 4 bits wide and there is no table.
  bool streamed, records;
};

// Tests also pick rows by index: 0 for the general rules, 1 for the shared page buffer, 2 for the
// wide sums and 3 for the stream. Add new rows at the end.
const FpgaClass kClasses[] = {
    {"F110_rev4", 0xF110, 4, m::kPageBuf1, m::kPageBuf2, 0x4000, false, false},
    {"F111_rev3", 0xF111, 3, m::kPageBuf1, m::kPageBuf1 + 0x1000, 0x1000, false, false},
    {"F116_rev0", 0xF116, 0, m::kPageBuf1, m::kPageBuf1 + 0x1000, 0x1000, false, true},
    {"F117_rev1", 0xF117, 1, m::kRgBram, m::kRgBram2, 0x1000, true, true},
};

// Drives the engine in the order a page needs: Slot and the page buffer are filled, the compare
// registers set, OnBus(true) connects the sockets, Start launches, and Result polls until done.
// OnBus(false) then gives the bus back to processor cycles.
class StateMachineBase : public BoardTest {
 public:
  // Builds a new board, so a test may call it again to switch revision. The parts are selected and
  // reset by processor cycles before the engine is configured.
  void Init(const FpgaClass& c) {
    fpga = c;
    Use(c.version, c.revision);
    Ce(true);
    ResetParts();
    BusWrite32(m::kSmNandCfg, 5 | 0x10 | 0x300);
  }
  // While the masks are loaded, a processor cycle on the gang port counts as a bus conflict; with
  // the masks at zero the engine reaches no socket. Bit 0x20000 makes the page buffer the input,
  // and clearing it selects the stream.
  void OnBus(bool on) {
    BusWrite32(m::SmSwitchMask(0), on ? 0xFF : 0);
    BusWrite32(m::SmSwitchMask(1), on ? 0xF0 : 0);
    BusWrite32(m::SmSwitchMask(2), 0);
    const uint32_t ctrl = BusRead32(m::kSmCtrl);
    BusWrite32(m::kSmCtrl, on ? (ctrl | 0x20000) : (ctrl & ~0x20000u));
  }
  void Slot(const Rows& rows, bool slot1) {
    // Address word k holds byte k of each DUT's address, DUT i in bits 8i.
    const uint32_t base = m::kSmAddrRam + (slot1 ? 0x20 : 0);
    // The first two words are the column cycles, so operations begin at byte 0 of the page.
    BusWrite32(base, 0);
    BusWrite32(base + 4, 0);
    for (unsigned k = 0; k < 3; ++k) {
      uint32_t w = 0;
      // For rows 0x40, 0x1902, 0x1F403 and 0x3FFFF the three words come out as 0xFF030240,
      // 0xFFF41900 and 0x03010000.
      for (unsigned i = 0; i < 4; ++i) w |= ((rows[i] >> 8 * k) & 0xFF) << 8 * i;
      BusWrite32(base + 8 + 4 * k, w);
    }
  }
  // The control write comes last because it launches the operation with whatever length and offset
  // are set by then. bit is 0x100 to program or 0x200 to compare; OR-ing it in keeps the input
  // selection made by OnBus.
  void Start(uint32_t bit, bool second, uint32_t len = kPage) {
    // A field of 0x1000 gives 0x30000000 | len for the second buffer, and 0x4000 gives 0x60000000
    // | len.
    BusWrite32(m::kSmLength, len | (second ? 0x20000000u | fpga.field << 16 : 0u));
    // 0x2400 is half of the 0x4800-byte ring, so the two pages sit in separate halves.
    if (fpga.streamed) BusWrite32(m::kSmBramAddr, second ? 0x2400 : 0);
    BusWrite32(m::kSmCtrl, BusRead32(m::kSmCtrl) | bit);
  }
  // Polls SM_CTRL until the low byte settles; returns it.
  uint32_t Result() {
    uint32_t v = 0;
    for (int i = 0; i < 5; ++i)
      if (((v = BusRead32(m::kSmCtrl)) & 1) == 0) break;
    return v & 0xFF;
  }
  // Same status bits as PassMask, but only the registers are loaded and no 70h is sent.
  void ProgStatusCompare() { Compare(0xC0, static_cast<uint16_t>(~0xC1)); }

  FpgaClass fpga{};
};

class StateMachine : public StateMachineBase, public ::testing::WithParamInterface<FpgaClass> {
 public:
  void SetUp() override { Init(GetParam()); }
};

TEST_P(StateMachine, ProgramsAndComparesFromEitherBufferAndSlot) {
  for (bool second : {false, true}) {
    SCOPED_TRACE(second ? "second buffer, slot 1" : "first buffer, slot 0");
    // Each DUT gets a different row and the two passes share none, so swapped address bytes or a
    // stale slot would show up. Blocks 2000 and 4095 also need the third address byte.
    const Rows rows{Row(1, second), Row(100 + second, 2), Row(2000 - second, 3), Row(4095, 63 - second)};
    const std::vector<uint8_t> data = Pattern(second ? 9 : 4);
    Slot(rows, second);
    platform::BusCopyToBoard(second ? fpga.buf2 : fpga.buf1, data.data(), data.size());
    ProgStatusCompare();
    OnBus(true);
    Start(0x100, second);
    // Peek comes first because it does not count as a poll; the bus read after it is the first
    // one.
    EXPECT_EQ(board->Peek(m::kSmCtrl) & 1, 1u) << "busy from the start";
    EXPECT_EQ(BusRead32(m::kSmCtrl) & 1, 1u) << "and at the first poll";
    EXPECT_EQ(Result(), 0u);
    for (unsigned i = 0; i < 4; ++i) EXPECT_EQ(Nand(i).RawPage(rows[i] / 64, rows[i] % 64), data) << i;
    EXPECT_EQ(board->LastSmOp().secondBuffer, second);

    // The status mask would leave data bits 1 to 5 uncompared, so it is opened to the full byte
    // before the compare.
    BusWrite16(m::kCompareMask, 0xFF00);
    Start(0x200, second);
    EXPECT_EQ(Result(), 0u);
    EXPECT_EQ(BusRead32(m::kSmCompQ), 0u);
    EXPECT_EQ(BusRead32(m::kBitFaultSum), 0u);
    // The second pass reloads the slot, the buffer and the compare registers with the sockets off
    // the engine.
    OnBus(false);
  }
  EXPECT_TRUE(board->Events().empty()) << Events();
  for (unsigned i = 0; i < 4; ++i) EXPECT_EQ(Nand(i).ViolationCount(), 0u) << Events();
}

TEST_P(StateMachine, CompareCountsBitErrorsPerSocket) {
  const Rows rows{Row(7, 0), Row(7, 0), Row(7, 0), Row(7, 0)};
  const std::vector<uint8_t> data = Pattern(1);
  for (unsigned i = 0; i < 4; ++i) Nand(i).RawWrite(7, 0, data.data());
  // The last argument is a bit position: 5 * 8 is bit 0 of byte 5, so bits 0 to 2 flip. The list
  // form below names single bits, here bit 7 of byte 64.
  Nand(1).ReadFlipInject(7, 0, 3, 5 * 8);  // three bits of byte 5
  Nand(3).ReadFlipInject(7, 0, {64 * 8 + 7});
  Slot(rows, false);
  platform::BusCopyToBoard(fpga.buf1, data.data(), data.size());
  OnBus(true);
  Start(0x200, false);
  // A mismatch is not a time-out: the result byte stays 0 and the differing DUTs appear in
  // kSmCompQ, here bits 1 and 3.
  EXPECT_EQ(Result(), 0u);
  EXPECT_EQ(BusRead32(m::kSmCompQ), 0xAu);
  if (fpga.records) {
    // One byte per DUT: 3 errors in bits 8 to 15 for DUT 1, 1 error in bits 24 to 31 for DUT 3.
    EXPECT_EQ(BusRead32(m::kBitFaultSum), 0x01000300u);
    // A record holds the byte offset in the upper half and a 4-bit error count per DUT below, so 3
    // << 4 is three bits on DUT 1.
    EXPECT_EQ(BusRead32(m::kBitFaultRecords), 5u << 16 | 3u << 4);
    EXPECT_EQ(BusRead32(m::kBitFaultRecords + 4), 64u << 16 | 1u << 12);
    EXPECT_EQ(BusRead32(m::kBitFaultRecords + 8), 0u);
  } else {
    // The same counts packed four bits per DUT.
    EXPECT_EQ(BusRead32(m::kBitFaultSum), 0x1030u);
    EXPECT_EQ(BusRead32(m::kBitFaultRecords), 0u);
    EXPECT_EQ(board->EventCount(sim::BoardFault::kUnknownAddress), 1u) << "no records on this FPGA";
  }
}

TEST_P(StateMachine, FailingAndStuckSocketsTimeOut) {
  const Rows rows{Row(3, 3), Row(3, 3), Row(3, 3), Row(3, 3)};
  Nand(2).ProgramFailInject(3, 3);
  Nand(0).StuckBusySet(true);
  Slot(rows, true);
  const std::vector<uint8_t> data = Pattern(2);
  platform::BusCopyToBoard(fpga.buf2, data.data(), data.size());
  ProgStatusCompare();
  OnBus(true);
  Start(0x100, true);
  // The failed program and the stuck part both never give the expected status, so the engine
  // reports either one as a time-out. The other two sockets still finish their page.
  EXPECT_EQ(Result(), 0x50u) << "DUT 0 and DUT 2 in bits 4+i";
  EXPECT_EQ(Nand(1).RawPage(3, 3), data);
  EXPECT_EQ(Nand(3).RawPage(3, 3), data);
  // The reset pulse clears the result for the next page.
  BusWrite32(m::kSmCtrl, BusRead32(m::kSmCtrl) | 0x10000);
  // The reset bit has to be released again; both writes keep the other control bits.
  BusWrite32(m::kSmCtrl, BusRead32(m::kSmCtrl) & ~0x10000u);
  EXPECT_EQ(BusRead32(m::kSmCtrl) & 0xFF, 0u);
}

TEST_P(StateMachine, InterleavedVerifyComparesAfterProgram) {
  const Rows rows{Row(5, 1), Row(5, 1), Row(5, 1), Row(5, 1)};
  // The flip affects reads only, so the program itself passes and the error can come only from the
  // verify.
  Nand(2).ReadFlipInject(5, 1, {3});
  // Bit 0x20 adds the verify to the program operation: a single Start and Result cover both.
  BusWrite32(m::kSmNandCfg, BusRead32(m::kSmNandCfg) | 0x20);
  Slot(rows, false);
  const std::vector<uint8_t> data = Pattern(5);
  platform::BusCopyToBoard(fpga.buf1, data.data(), data.size());
  ProgStatusCompare();
  OnBus(true);
  Start(0x100, false);
  EXPECT_EQ(Result(), 0u);
  EXPECT_EQ(BusRead32(m::kSmCompQ), 0x4u);
  // One error on DUT 2, which is bits 16 to 23 in the wide layout and bits 8 to 11 in the narrow
  // one.
  EXPECT_EQ(BusRead32(m::kBitFaultSum), fpga.records ? 0x010000u : 0x0100u);
}

INSTANTIATE_TEST_SUITE_P(Fpga, StateMachine, ::testing::ValuesIn(kClasses),
                         [](const ::testing::TestParamInfo<FpgaClass>& i) { return std::string(i.param.name); });

// Starts on the first revision; tests that need another call Init or Use themselves.
class StateMachineRules : public StateMachineBase {
 public:
  void SetUp() override { Init(kClasses[0]); }
};

TEST_F(StateMachineRules, BitErrorSumsSaturate) {
  for (const FpgaClass& c : {kClasses[0], kClasses[2]}) {
    SCOPED_TRACE(c.name);
    Init(c);
    const std::vector<uint8_t> zeros(kPage, 0x00);
    Nand(0).RawWrite(9, 9, zeros.data());
    Nand(0).ReadFlipInject(9, 9, kPage * 8, 0);  // every bit wrong on DUT 0
    const Rows rows{Row(9, 9), Row(9, 9), Row(9, 9), Row(9, 9)};
    // The other parts need the zeros too, or their erased pages would mismatch and set further
    // bits in kSmCompQ.
    for (unsigned i = 1; i < 4; ++i) Nand(i).RawWrite(9, 9, zeros.data());
    Slot(rows, false);
    platform::BusCopyToBoard(c.buf1, zeros.data(), kPage);
    OnBus(true);
    Start(0x200, false);
    EXPECT_EQ(Result(), 0u);
    EXPECT_EQ(BusRead32(m::kSmCompQ), 1u);
    // The count stops at the top of DUT 0's field, 15 or 255, and must not carry into DUT 1.
    EXPECT_EQ(BusRead32(m::kBitFaultSum), c.records ? 0xFFu : 0xFu);
    if (c.records) {
      // With every byte wrong, record n describes byte n. The last one, index 254, therefore shows
      // offset 254 with 8 wrong bits on DUT 0.
      EXPECT_EQ(BusRead32(m::kBitFaultRecords + 254 * 4), 254u << 16 | 8u) << "255 records, then none";
      EXPECT_TRUE(board->Events().empty()) << Events();
    }
  }
}

TEST_F(StateMachineRules, ParametersReadBackAndClearResets) {
  BusWrite32(m::kSmNandCfg, 0x3315);
  // This is the second-buffer encoding of the first revision: 0x20000000 | 0x4000 << 16 | 0x840.
  BusWrite32(m::kSmLength, 0x60000840);
  EXPECT_EQ(BusRead32(m::kSmNandCfg), 0x3315u);
  EXPECT_EQ(BusRead32(m::kSmLength), 0x60000840u);

  // A failing compare leaves results that the clear sequence must remove.
  Slot({Row(1, 0), Row(1, 0), Row(1, 0), Row(1, 0)}, false);
  std::vector<uint8_t> zeros(kPage, 0);
  platform::BusCopyToBoard(m::kPageBuf1, zeros.data(), kPage);
  OnBus(true);
  Start(0x200, false);
  EXPECT_EQ(Result(), 0u);
  // Nothing was programmed at this row, so all four parts read ones against the zero buffer.
  EXPECT_EQ(BusRead32(m::kSmCompQ), 0xFu);
  EXPECT_NE(BusRead32(m::kBitFaultSum), 0u);

  BusWrite32(m::kSmCtrl, BusRead32(m::kSmCtrl) | 0x10000);
  const uint16_t t0 = BusRead16(m::kTimer);
  // Code that waits on the timer during the reset pulse can therefore finish on the simulated
  // board.
  EXPECT_NE(BusRead16(m::kTimer), t0) << "the board timer moves on every read";
  // Writing 0 ends the reset pulse and also drops the input selection.
  BusWrite32(m::kSmCtrl, 0);
  BusWrite32(m::kSmLength, 0);
  EXPECT_EQ(BusRead32(m::kSmCtrl), 0u);
  EXPECT_EQ(BusRead32(m::kSmCompQ), 0u);
  EXPECT_EQ(BusRead32(m::kBitFaultSum), 0u);
}

TEST_F(StateMachineRules, MisuseIsReported) {
  const Rows rows{Row(2, 0), Row(2, 0), Row(2, 0), Row(2, 0)};
  Slot(rows, false);
  ProgStatusCompare();
  struct Case {
    const char* name;
    // A plain function pointer, so the lambdas cannot capture and get the fixture as an argument.
    void (*misuse)(StateMachineRules&);
    sim::BoardFault fault;
  };
  const Case cases[] = {
      {"buffer written while in use", [](StateMachineRules& t) { BusWrite32(m::kPageBuf1 + 0x100, 0); },
       sim::BoardFault::kSmBufferInUse},
      {"address slot written while in use", [](StateMachineRules& t) { BusWrite32(m::kSmAddrRam + 8, 0); },
       sim::BoardFault::kSmBufferInUse},
      {"start while busy", [](StateMachineRules& t) { BusWrite32(m::kSmCtrl, 0x20200); },
       sim::BoardFault::kSmStartWhileBusy},
      {"next page started without collecting the result", [](StateMachineRules& t) { t.Start(0x100, true); },
       sim::BoardFault::kSmStartWhileBusy},
      {"processor cycle with masks loaded", [](StateMachineRules& t) { BusWrite16(m::kGangPort, 0x00); },
       sim::BoardFault::kBusConflict},
      // Before the op completes its results are not there yet.
      {"compare result read before completion", [](StateMachineRules& t) { BusRead32(m::kSmCompQ); },
       sim::BoardFault::kSmResultWhileBusy},
      {"bit-error sum read before completion", [](StateMachineRules& t) { BusRead32(m::kBitFaultSum); },
       sim::BoardFault::kSmResultWhileBusy},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    board->EventsClear();
    OnBus(true);
    Start(0x100, false);
    // If Peek counted as a read, the two result-read cases would see two events instead of one.
    board->Peek(m::kSmCompQ);  // observation is no read
    c.misuse(*this);
    EXPECT_EQ(board->EventCount(c.fault), 1u) << Events();
    // Finishes and collects the operation, so the next case starts from an idle engine.
    Result();
    OnBus(false);
  }
  // Each case programs exactly one page, so DUT 0 takes in seven pages. The refused starts and the
  // stray gang write must add no bytes.
  EXPECT_EQ(Nand(0).Counters().dataIn, (sizeof cases / sizeof cases[0]) * kPage)
      << "the conflicting cycle reached no part";

  // Started with the masks zero, the machine reaches no socket.
  board->EventsClear();
  // The last OnBus(false) left the masks at zero, so all four sockets time out and bits 4 to 7 are
  // set.
  Start(0x100, false);
  EXPECT_EQ(Result(), 0xF0u);
  EXPECT_EQ(board->EventCount(sim::BoardFault::kSmOffBus), 1u);
}

TEST_F(StateMachineRules, PageStaysInsideOnePageBuffer) {
  // Revisions up to 3 have no RAM at the second buffer's address: both
  // pages live in the first buffer.
  Init(kClasses[1]);
  BusWrite32(m::kPageBuf2, 0);
  EXPECT_EQ(board->EventCount(sim::BoardFault::kUnknownAddress), 1u);
  Slot({Row(1, 0), Row(1, 0), Row(1, 0), Row(1, 0)}, true);
  ProgStatusCompare();
  OnBus(true);
  struct Case {
    const char* name;
    uint32_t length;
  };
  const Case cases[] = {
      {"second buffer of a later revision", kPage | 0x20000000u | 0x4000u << 16},
      {"page running into the address RAM", kPage | 0x20000000u | 0x1800u << 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    board->EventsClear();
    // The length is written directly because Start would insert the field that fits this revision.
    BusWrite32(m::kSmLength, c.length);
    BusWrite32(m::kSmCtrl, BusRead32(m::kSmCtrl) | 0x100);
    EXPECT_EQ(board->EventCount(sim::BoardFault::kSmBadLength), 1u) << Events();
    Result();
  }
  board->EventsClear();
  Start(0x100, true);  // buffer 1 + 0x1000 is this revision's second page
  EXPECT_EQ(Result(), 0u);
  EXPECT_TRUE(board->Events().empty()) << Events();
}

TEST_F(StateMachineRules, StandardFpgaHasNoStateMachine) {
  // Replaces the board from SetUp without going through Init, which would write to the state
  // machine's configuration register.
  Use(0x0010, 0);
  EXPECT_EQ(BusRead32(m::kSmCtrl), 0u);
  BusWrite32(m::kPageBuf1, 1);
  // One event for the read and one for the write; the read still returns 0.
  EXPECT_EQ(board->EventCount(sim::BoardFault::kUnknownAddress), 2u) << Events();
  EXPECT_EQ(board->Events()[0].addr, m::kSmCtrl);
}

// ---------------------------------------------------------------- stream

class VectorStream : public sim::ImageStream {
 public:
  explicit VectorStream(std::vector<uint8_t> d) : data(std::move(d)) {}
  uint32_t StreamRead(uint8_t* dst, uint32_t bytes) override {
    // pos never passes the end, so the subtraction cannot wrap. Near the end the count is short,
    // and after it 0.
    const uint32_t n = std::min<uint32_t>(bytes, static_cast<uint32_t>(data.size() - pos));
    std::memcpy(dst, data.data() + pos, n);
    pos += n;
    return n;
  }
  std::vector<uint8_t> data;
  size_t pos = 0;
};

// The stream is attached after Init because Init builds the board; another Init would need it
// attached again. The board is given a pointer, so image has to outlive the loads.
class Stream : public StateMachineBase {
 public:
  void SetUp() override {
    Init(kClasses[3]);
    board->ImageStreamSet(&image);
  }
  // units must be 1 to 64, as units - 1 goes into six bits; 0 would wrap and spill into the bits
  // above. The old count and wrap bit are cleared first, so Load(2, true) adds 0x01820000.
  void Load(uint32_t units, bool wrap) {
    const uint32_t v = BusRead32(m::kMsCtrl) & ~(0x3F000000u | 0x800000u);
    BusWrite32(m::kMsCtrl, v | (units - 1) << 24 | (wrap ? 0x800000u : 0u) | 0x20000u);
  }
  std::vector<uint8_t> Bram(uint32_t off, uint32_t len) {
    std::vector<uint8_t> v(len);
    platform::BusCopyFromBoard(v.data(), m::kPageRamWindow + off, len);
    return v;
  }
  // 0x9000 bytes are 72 units of 0x200, or two full rings.
  VectorStream image{Pattern(77, 0x9000)};
};

TEST_F(Stream, LoadsUnitsAtThePointerAndWraps) {
  // The register holds twice the byte offset. 0x4600 is the last unit of the 0x4800-byte ring, so
  // the first unit lands there and the second at offset 0, leaving the pointer at 0x200.
  BusWrite32(m::kMsBramAddr, 2 * 0x4600);
  Load(2, true);
  EXPECT_EQ(BusRead32(m::kMsCtrl) & 0x3C00u, 0u);
  const std::vector<uint8_t>& img = image.data;
  EXPECT_EQ(Bram(0x4600, 0x200), std::vector<uint8_t>(img.begin(), img.begin() + 0x200));
  EXPECT_EQ(Bram(0, 0x200), std::vector<uint8_t>(img.begin() + 0x200, img.begin() + 0x400));
  EXPECT_EQ(BusRead32(m::kMsBramAddr), 2u * 0x200) << "the write pointer follows the stream";
  // The FPGA-side view is the same RAM; 32-bit reads are big-endian.
  const uint32_t w = static_cast<uint32_t>(img[0x200]) << 24 | img[0x201] << 16 | img[0x202] << 8 | img[0x203];
  EXPECT_EQ(BusRead32(m::kRgBram), w);
  EXPECT_EQ(board->StreamBytesLoaded(), 0x400u);

  // Past the end without wrap mode: the load stops there and reports an error.
  BusWrite32(m::kMsBramAddr, 2 * 0x4600);
  // The same start without wrap: the second unit has no room, which sets error bit 0x800.
  Load(2, false);
  EXPECT_EQ(BusRead32(m::kMsCtrl) & 0x800u, 0x800u);
  EXPECT_EQ(board->EventCount(sim::BoardFault::kStreamFault), 1u);
}

TEST_F(Stream, BusyAndInjectedErrorsShowInTheControlRegister) {
  board->StreamBusyPollsSet(2);
  board->StreamErrorInject(0x1000);
  BusWrite32(m::kMsBramAddr, 0);
  Load(1, true);
  // Two polls show busy bit 0x400. The third shows it gone and the injected 0x1000 in its place.
  EXPECT_EQ(BusRead32(m::kMsCtrl) & 0x400u, 0x400u);
  EXPECT_EQ(BusRead32(m::kMsCtrl) & 0x400u, 0x400u);
  EXPECT_EQ(BusRead32(m::kMsCtrl) & 0x1C00u, 0x1000u);
  Load(1, true);  // the next load is clean
  // The busy setting still applies, so two polls are used up before the error bits are checked.
  for (int i = 0; i < 2; ++i) BusRead32(m::kMsCtrl);
  EXPECT_EQ(BusRead32(m::kMsCtrl) & 0x3C00u, 0u);

  board->ImageStreamSet(nullptr);
  board->StreamBusyPollsSet(0);
  // The busy polls were set to 0 above, so the first read already shows the error.
  Load(1, true);
  EXPECT_EQ(BusRead32(m::kMsCtrl) & 0x800u, 0x800u) << "no stream is an error, not silence";
}

TEST_F(Stream, StateMachineTakesThePageFromTheRingWithWrap) {
  // The page sits at ring offset 0x4000 and wraps to the start.
  const std::vector<uint8_t> page = Pattern(12);
  // The ring ends at 0x4800, so 0x800 bytes fit after 0x4000 and the rest of the page continues at
  // offset 0.
  platform::BusCopyToBoard(m::kRgBram + 0x4000, page.data(), 0x800);
  platform::BusCopyToBoard(m::kRgBram, page.data() + 0x800, kPage - 0x800);
  const Rows rows{Row(8, 8), Row(9, 8), Row(10, 8), Row(11, 8)};
  Slot(rows, false);
  ProgStatusCompare();
  // Set by hand because OnBus would select the page buffer and Start would set the ring offset to
  // 0.
  BusWrite32(m::SmSwitchMask(0), 0xFF);
  BusWrite32(m::SmSwitchMask(1), 0xF0);
  BusWrite32(m::kSmCtrl, BusRead32(m::kSmCtrl) & ~0x20000u);  // input: stream
  BusWrite32(m::kSmLength, kPage);
  BusWrite32(m::kSmBramAddr, 0x4000);
  BusWrite32(m::kSmCtrl, BusRead32(m::kSmCtrl) | 0x100);
  EXPECT_EQ(Result(), 0u);
  EXPECT_TRUE(board->LastSmOp().fromStream);
  for (unsigned i = 0; i < 4; ++i) EXPECT_EQ(Nand(i).RawPage(8 + i, 8), page) << i;
  EXPECT_TRUE(board->Events().empty()) << Events();

  // An offset the engine did not reduce to the ring is no ring offset.
  BusWrite32(m::kSmBramAddr, 0x4800 + 0x4000);
  BusWrite32(m::kSmCtrl, BusRead32(m::kSmCtrl) | 0x200);
  EXPECT_EQ(board->EventCount(sim::BoardFault::kSmBadLength), 1u);
  Result();
}

}  // namespace
}  // namespace simtest
