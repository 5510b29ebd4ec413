// CPU-driven cycles through the gang and single-socket ports.
#include "tests/sim_board/board_fixture.h"

namespace simtest {
namespace {

class GangPort : public BoardTest {
 public:
  void SetUp() override {
    BoardTest::SetUp();
    // The chip enables go on before the reset: a cycle that finds CE high is ignored by the part
    // and logged as a violation, and several tests below expect none at all.
    Ce(true);
    ResetParts();
  }
  // Each socket gets its own block: the per-DUT address bytes differ.
  const Rows rows{Row(10, 5), Row(300, 5), Row(2047, 5), Row(4095, 5)};
};

// Programs one page through the gang port with a different row per socket, then checks the result
// twice: directly in each part's array, and over the bus with the hardware compare.
TEST_F(GangPort, OneProgramPutsEachSocketsPageInItsOwnBlock) {
  const std::vector<uint8_t> data = Pattern(3);
  Cmd(0x80);
  Addr5(rows);
  // Half through the port burst, half cycle by cycle: the same stream.
  platform::BusWritePort16(m::kGangPort, data.data(), kPage / 2, true);
  for (uint32_t i = kPage / 2; i < kPage; ++i) BusWrite16(m::kGangPort, data[i]);
  Cmd(0x10);
  EXPECT_EQ(PassMask(), 0);
  for (unsigned i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    // The row counts 64 pages to a block, so row 645 is block 10 (645 / 64), page 5 (645 % 64).
    EXPECT_EQ(Nand(i).RawPage(rows[i] / 64, rows[i] % 64), data);
    EXPECT_EQ(Nand(i).StoredPages(), 1u);
    // Fatal on purpose: the next line indexes the first operation, which must exist.
    ASSERT_EQ(Nand(i).Ops().size(), 1u);
    EXPECT_EQ(Nand(i).Ops()[0].row, rows[i]);
  }
  StartRead(rows);
  // Zero means that no socket's mismatch bit was set over the whole page.
  EXPECT_EQ(CompareData(data), 0);
  EXPECT_TRUE(board->Events().empty()) << Events();
  for (unsigned i = 0; i < 4; ++i) EXPECT_EQ(Nand(i).ViolationCount(), 0u) << Events();
  const sim::BusCounters& c = board->Counters();
  // A gang cycle reaches four parts but counts once on the board, so the total is one page and not
  // four.
  EXPECT_EQ(c.dataInCycles, kPage);
  // Five address cycles for the program and five for the read back.
  EXPECT_EQ(c.addrCycles, 10u);
}

// A read of the gang port returns one bit per socket, set when that socket's byte differs from the
// expected value in a bit the mask leaves visible. Set mask bits are ignored: DUT 2 gives 0x5B ^
// 0x5A = 0x01, which shows as 0x4 under mask 0xFF00 and vanishes under 0xFF01.
TEST_F(GangPort, ReadMaskFollowsValueMaskAndParticipation) {
  std::vector<uint8_t> page(kPage, 0xFF);
  page[0] = 0x5A;
  for (unsigned i = 0; i < 4; ++i) Nand(i).RawWrite(rows[i] / 64, rows[i] % 64, page.data());
  const uint8_t poke = 0x5B;  // DUT 2 differs in bit 0
  Nand(2).RawWrite(rows[2] / 64, rows[2] % 64, &poke, 0, 1);

  struct Case {
    const char* name;
    uint8_t active;
    uint16_t value, mask;
    bool perDut;
    uint16_t expect;
  };
  const Case cases[] = {
      {"exact compare", 0xF, 0x5A, 0xFF00, false, 0x4},
      {"mask hides the differing bit", 0xF, 0x5A, 0xFF01, false, 0x0},
      {"high byte always hidden on x8", 0xF, 0x125A, 0xFF00, false, 0x4},
      {"inactive socket never reports", 0xB, 0x5A, 0xFF00, false, 0x0},
      {"all differ from 0xFF", 0xF, 0xFF, 0xFF00, false, 0xF},
      {"per-socket expected values", 0xF, 0x00, 0xFF00, true, 0x0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    board->ActiveMaskSet(c.active);
    // The gang read below uses up one byte, so every case starts a new read to have column 0 on
    // the outputs again.
    StartRead(rows);
    Compare(c.value, c.mask);
    if (c.perDut) {
      // The DutWData registers also carry the per-socket address bytes, so the expected values can
      // go in only after StartRead. Bit 0x8 of kAddrCfg then makes the compare use them in place
      // of the common value, which is 0x00 here and would flag all four sockets.
      for (unsigned i = 0; i < 4; ++i) BusWrite16(m::DutWData(i), i == 2 ? 0x5B : 0x5A);
      BusWrite16(m::kAddrCfg, kLegacy | 0x8);
    }
    EXPECT_EQ(BusRead16(m::kGangPort), c.expect);
    // Drops bit 0x8 again, so that the next case compares with the common value.
    BusWrite16(m::kAddrCfg, kLegacy);
    for (unsigned i = 0; i < 4; ++i) {
      BusWrite16(m::DutWData(i), 0);
      // Read registers hold each participant's raw value.
      if (c.active & (1u << i)) {
        // Reading this register is no strobe: it holds what the gang read latched, before any
        // masking, so DUT 2 shows 0x5B even in the case whose mask hides the difference.
        EXPECT_EQ(BusRead16(m::DutRData(i)), i == 2 ? 0x5B : 0x5A);
      }
    }
  }
}

TEST_F(GangPort, SingleSocketPortReadsTheSelectedDut) {
  const uint8_t a[2] = {0x11, 0x12}, b[2] = {0x21, 0x22};
  Nand(1).RawWrite(rows[1] / 64, rows[1] % 64, a, 0, 2);
  Nand(3).RawWrite(rows[3] / 64, rows[3] % 64, b, 0, 2);
  StartRead(rows);
  // Bits 8 and 9 of kDutCtrl select the socket. OR can only set bits, which is enough to reach 3
  // from any earlier selection; going on to 1 needs a bit cleared, hence ReadDutSet below.
  BusWrite16(m::kDutCtrl, static_cast<uint16_t>(BusRead16(m::kDutCtrl) | 3u << 8));
  EXPECT_EQ(BusRead16(m::kSingleSktPort), 0x21);
  EXPECT_EQ(BusRead16(m::kSingleSktPort), 0x22);
  board->ReadDutSet(1);
  // Still DUT 1's first byte: the two reads before this strobed DUT 3 and left DUT 1's column
  // where it was.
  EXPECT_EQ(BusRead16(m::kSingleSktPort), 0x11);
  EXPECT_EQ(BusRead16(m::DutRData(1)), 0x11);
  // The setup cycles were the same for both parts, so the difference of one is the single port
  // read of DUT 1.
  EXPECT_EQ(Nand(0).Counters().dataOut, Nand(1).Counters().dataOut - 1) << "only DUT 1 strobed";
}

// The single-socket burst is the same strobes as reads one by one: bytes,
// counters, the read register and every notice, in and past the page, in the
// x16 form, and where the cycles reach no part (CE high, not legacy mode).
TEST_F(GangPort, SingleSocketBurstIsTheSameReadsAsOneByOne) {
  const std::vector<uint8_t> page = Pattern(7);
  Nand(2).RawWrite(rows[2] / 64, rows[2] % 64, page.data());
  struct Case {
    const char* name;
    uint16_t column;
    size_t count;
    bool x8, ceHigh, legacy;
  };
  const Case cases[] = {
      {"whole page", 0, kPage, true, false, true},   {"past the page end", 2000, 200, true, false, true},
      {"x16 words", 100, 16, false, false, true},    {"CE high", 0, 8, true, true, true},
      {"not legacy mode", 0, 8, true, false, false}, {"no reads", 0, 0, true, false, true},
  };
  // What one run leaves behind. The counts are differences over the port reads alone, so two runs
  // on the same board can be compared directly.
  struct Seen {
    std::vector<uint8_t> data;
    uint64_t boardCycles, partStrobes;
    uint16_t rdata;
    size_t events, violations;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Does the same reads either as a burst or one by one. Each run issues its own StartRead at
    // the case's column, so the second does not carry on where the first stopped.
    auto run = [&](bool burst) {
      StartRead(rows, c.column);
      board->ReadDutSet(2);
      const uint32_t ctrl = BusRead32(m::kNandCtrl);
      const uint16_t cfg = BusRead16(m::kAddrCfg);
      // Bit 2 is DUT 2's chip enable and high deselects it. This and the mode change come after
      // StartRead, which needs both in working order to reach the part.
      if (c.ceHigh) BusWrite32(m::kNandCtrl, ctrl | 1u << 2);
      if (!c.legacy) BusWrite16(m::kAddrCfg, 0);
      // Taken after the setup, so that the cycles of StartRead stay out of the differences.
      const uint64_t cycles = board->Counters().dataOutCycles, strobes = Nand(2).Counters().dataOut;
      const size_t events = board->Events().size(), violations = Nand(2).ViolationCount();
      // The 0xEE fill makes a byte the burst failed to write stand out. An x16 read yields two
      // bytes, hence the doubled size.
      Seen s{std::vector<uint8_t>(c.x8 ? c.count : 2 * c.count, 0xEE), 0, 0, 0, 0, 0};
      if (burst) {
        platform::BusReadPort16(m::kSingleSktPort, s.data.data(), c.count, c.x8);
      } else {
        for (size_t i = 0; i < c.count; ++i) {
          const uint16_t v = BusRead16(m::kSingleSktPort);
          if (c.x8) {
            s.data[i] = static_cast<uint8_t>(v);
          } else {
            // High byte first: a word 0x1234 is stored as 0x12, 0x34, the order the burst must
            // produce too.
            s.data[2 * i] = static_cast<uint8_t>(v >> 8);
            s.data[2 * i + 1] = static_cast<uint8_t>(v);
          }
        }
      }
      s.boardCycles = board->Counters().dataOutCycles - cycles;
      s.partStrobes = Nand(2).Counters().dataOut - strobes;
      s.events = board->Events().size() - events;
      s.violations = Nand(2).ViolationCount() - violations;
      // The registers go back to working values before the next run, whose StartRead would
      // otherwise reach no part.
      BusWrite16(m::kAddrCfg, cfg);
      BusWrite32(m::kNandCtrl, ctrl);
      s.rdata = BusRead16(m::DutRData(2));
      return s;
    };
    const Seen one = run(false), burst = run(true);
    EXPECT_EQ(burst.data, one.data);
    EXPECT_EQ(burst.boardCycles, one.boardCycles);
    EXPECT_EQ(burst.partStrobes, one.partStrobes);
    EXPECT_EQ(burst.rdata, one.rdata);
    EXPECT_EQ(burst.events, one.events);
    EXPECT_EQ(burst.violations, one.violations);
    // Agreement between the two runs does not show that the bytes are right, so the whole-page
    // case is also held against the programmed page.
    if (c.count == kPage) {
      EXPECT_EQ(one.data, page);
    }
  }
  // One notice per read operation, not per byte: the case at column 2000 runs twice, so two.
  EXPECT_EQ(Nand(2).ViolationCount(sim::NandViolation::kReadPastPageEnd), 2u) << Events();
  // Eight reads in each of two runs; the same sum gives the 16 board events below.
  EXPECT_EQ(Nand(2).ViolationCount(sim::NandViolation::kCycleWithCeHigh), 16u) << Events();
  EXPECT_EQ(board->EventCount(sim::BoardFault::kCycleNotLegacy), 16u) << Events();
}

TEST_F(GangPort, DeselectedAndInactiveSocketsTakeNoCycles) {
  // CE high on DUT 1 only: it ignores the erase and logs the cycles.
  BusWrite32(m::kNandCtrl, (BusRead32(m::kNandCtrl) & ~0xFu) | 0x2u);
  // An inactive socket differs from one with CE high: it logs no violation, as the last check
  // shows.
  board->ActiveMaskSet(0x7);  // DUT 3 off: ignores everything silently
  Cmd(0x60);
  Addr3(rows);
  Cmd(0xD0);
  // Zero although two sockets erased nothing, so the pass mask alone cannot tell who took part;
  // the erase counters do.
  EXPECT_EQ(PassMask(), 0);
  EXPECT_EQ(Nand(0).Counters().erases, 1u);
  EXPECT_EQ(Nand(1).Counters().erases, 0u);
  EXPECT_EQ(Nand(2).Counters().erases, 1u);
  EXPECT_EQ(Nand(3).Counters().erases, 0u);
  EXPECT_GT(Nand(1).ViolationCount(sim::NandViolation::kCycleWithCeHigh), 0u);
  EXPECT_EQ(Nand(3).ViolationCount(), 0u);
}

// With bit 0x40 set in both control registers, a write to the gang port is counted as a bus-only
// write and gives the parts no cycle, so none of them logs a violation.
TEST_F(GangPort, PinModeWriteOnlyDrivesTheBus) {
  BusWrite32(m::kOscCtrl, BusRead32(m::kOscCtrl) | 0x40);
  BusWrite32(m::kNandCtrl, BusRead32(m::kNandCtrl) | 0x40);
  BusWrite16(m::kGangPort, 0x90);
  BusWrite32(m::kOscCtrl, BusRead32(m::kOscCtrl) & ~0x40u);
  EXPECT_EQ(board->Counters().busOnlyWrites, 1u);
  for (unsigned i = 0; i < 4; ++i) EXPECT_EQ(Nand(i).ViolationCount(), 0u) << Events();
}

TEST_F(GangPort, CyclesNeedLegacyNandMode) {
  // Outside legacy mode the control bits are no CE/CLE/ALE strobes.
  BusWrite16(m::kAddrCfg, 0);
  Cmd(0x70);
  BusRead16(m::kGangPort);
  board->ReadDutSet(0);
  BusRead16(m::kSingleSktPort);
  const uint8_t data[4] = {1, 2, 3, 4};
  platform::BusWritePort16(m::kGangPort, data, 4, true);
  // One command, one gang read, one single-socket read and four burst writes: 1 + 1 + 1 + 4 = 7.
  EXPECT_EQ(board->EventCount(sim::BoardFault::kCycleNotLegacy), 7u) << Events();
}

// Gives each socket a different fault and checks that the mismatch bits name the right one. Faults
// are cleared step by step, so that each later check has a single cause.
TEST_F(GangPort, FaultsShowOnTheirSocketOnly) {
  Nand(0).ProgramFailInject(rows[0] / 64, 5);
  Nand(1).WriteProtectSet(true);
  Nand(2).StuckBusySet(true);
  Nand(3).IdOverride({0xEC, 0xAC});
  Cmd(0x80);
  Addr5(rows);
  BusWrite16(m::kGangPort, 0x00);
  Cmd(0x10);
  EXPECT_EQ(WaitReady(50), 0x4) << "only DUT 2 stays busy";
  // Set mask bits are ignored, so ~0xC1 leaves bits 7 (not protected), 6 (ready) and 0 (fail).
  // Against 0xC0, DUT 0 differs in bit 0, DUT 1 in bit 7 and DUT 2 in bit 6, while DUT 3 matches:
  // 0x7.
  Compare(0xC0, static_cast<uint16_t>(~0xC1));
  EXPECT_EQ(BusRead16(m::kGangPort), 0x7) << "fail, protected, busy";

  // The stuck busy has to go before the reset, or DUT 2 would still be busy for the ID read.
  Nand(2).InjectionsClear();
  ResetParts();
  Cmd(0x90);
  AddrCycle({0, 0, 0, 0});
  BusWrite16(m::kCompareMask, 0xFF00);
  // The first ID byte differs on DUT 3 alone, which was given 0xEC. The second call goes on to the
  // next ID byte without a new command, and there all four agree on 0xAC.
  EXPECT_EQ(CompareData({0xC2}), 0x8);
  EXPECT_EQ(CompareData({0xAC}), 0x0);

  // Lifting the write protection first leaves the missing power as the only reason for DUT 1 to
  // mismatch.
  Nand(1).InjectionsClear();
  Nand(1).PowerSet(false);
  Cmd(0x70);
  Compare(0xE0, 0xFF00);
  EXPECT_EQ(BusRead16(m::kGangPort), 0x2) << "a dead socket never matches";
}

}  // namespace
}  // namespace simtest
