// Register file, board RAM, memory controller, timer and address decoding.
#include "platform/cpu.h"
#include "tests/sim_board/board_fixture.h"

namespace simtest {
namespace {

using platform::BusRead8;

// Ids that stand for no register, such as 10, 27 and -1, must give address 0.
TEST_F(BoardTest, HostRegisterIdsMapToTheBoardRegisters) {
  const struct {
    int id;
    uint32_t addr;
  } ids[] = {{0, m::DutWData(0)},
             {3, m::DutWData(3)},
             {4, m::kNandCtrl},
             {5, m::kMode},
             {6, m::kDutCtrl},
             {7, m::kDutDataSel},
             {8, m::kOscCtrl},
             {9, m::kLegacyCfg},
             {12, m::kFpgaVer},
             {13, m::DutRData(0)},
             {16, m::DutRData(3)},
             {21, m::kOscFreq},
             {26, m::kAddrCfg},
             {10, 0},
             {27, 0},
             {-1, 0}};
  for (const auto& c : ids) EXPECT_EQ(sim::HwRegAddr(c.id), c.addr) << c.id;
}

// The version fills the low 16 bits and the revision the top byte: 0xF117 with revision 1 reads
// 0x0100F117. The write in between must change nothing, as the register is read-only.
TEST_F(BoardTest, FpgaVersionRegisterCarriesTheBoardSetting) {
  Use(0xF117, 1);
  EXPECT_EQ(BusRead32(m::kFpgaVer), 0x0100F117u);
  BusWrite32(m::kFpgaVer, 0);
  EXPECT_EQ(BusRead32(m::kFpgaVer), 0x0100F117u);
  EXPECT_TRUE(board->Streamed());
  EXPECT_TRUE(board->HasRecords());
  Use(0x0007, 0);
  EXPECT_EQ(BusRead32(m::kFpgaVer) & 0xFFFF, 7u);
  EXPECT_FALSE(board->Accelerated());
}

TEST_F(BoardTest, SelfTestRegistersAndRamsReadBack) {
  Use(0xF110, 4);
  const uint32_t regs[] = {m::kCompareValue, m::DutWData(0), m::DutWData(1), m::DutWData(2),
                           m::DutWData(3),   m::kDutDataSel, m::kLegacyCfg};
  // Between them 0xFFFF and 0x0000 put every bit in both states, so a bit stuck either way would
  // show.
  for (uint16_t pattern : {0x1234, 0xFFFF, 0xAA55, 0x0000}) {
    for (uint32_t r : regs) BusWrite16(r, pattern);
    for (uint32_t r : regs) EXPECT_EQ(BusRead16(r), pattern) << std::hex << r;
  }
  for (uint32_t ram : {m::kPageBuf1, m::kPageBuf2 + 0x1FFC, m::kSmAddrRam + 0x3C}) {
    BusWrite32(ram, 0xDEADBEEF);
    EXPECT_EQ(BusRead32(ram), 0xDEADBEEFu) << std::hex << ram;
  }
  // SetFPGADefaults: the six registers read 0 once zeroed.
  const uint32_t zeroed[] = {m::kSmNandCfg,      m::kSmLength,       m::SmSwitchMask(0),
                             m::SmSwitchMask(1), m::SmSwitchMask(2), m::kStrobeRoute};
  // A nonzero value goes in first, so that the zeros read below come from the second write and not
  // from the power-up state.
  for (uint32_t r : zeroed) BusWrite32(r, 0x5A5A5A5A);
  for (uint32_t r : zeroed) BusWrite32(r, 0);
  for (uint32_t r : zeroed) EXPECT_EQ(BusRead32(r), 0u);
  EXPECT_TRUE(board->Events().empty()) << Events();
}

TEST_F(BoardTest, StuckBitsBreakReadBack) {
  Use(0xF110, 4);
  // The arguments are address, mask of the stuck bits and the level they are stuck at: here bit 8
  // reads 1 although 0 was written.
  board->StuckBitsInject(m::kDutDataSel, 0x0100, 0x0100);
  BusWrite16(m::kDutDataSel, 0);
  EXPECT_EQ(BusRead16(m::kDutDataSel), 0x0100);
  board->StuckBitsInject(m::kPageBuf2 + 6, 0x80000000u, 0);  // the word at +4
  BusWrite32(m::kPageBuf2 + 4, 0xFFFFFFFF);
  EXPECT_EQ(BusRead32(m::kPageBuf2 + 4), 0x7FFFFFFFu);
  // The word's top byte sits at the lowest address, so stuck bit 31 shows in the byte at +4 and
  // not in the one at +5.
  EXPECT_EQ(BusRead8(m::kPageBuf2 + 4), 0x7F);
  EXPECT_EQ(BusRead8(m::kPageBuf2 + 5), 0xFF);
  uint8_t out[8];
  platform::BusCopyFromBoard(out, m::kPageBuf2, 8);
  EXPECT_EQ(out[4], 0x7F);
  board->StuckBitsClear();
  // No write came in between, so the ones written earlier were kept: a stuck bit changes what is
  // read, not what is stored.
  EXPECT_EQ(BusRead32(m::kPageBuf2 + 4), 0xFFFFFFFFu);
}

TEST_F(BoardTest, RamIsBytesInAddressOrder) {
  Use(0xF116, 0);
  BusWrite32(m::kPageBuf1, 0x12345678);
  EXPECT_EQ(BusRead8(m::kPageBuf1), 0x12);
  EXPECT_EQ(BusRead16(m::kPageBuf1 + 2), 0x5678);
  const uint8_t bytes[6] = {1, 2, 3, 4, 5, 6};
  // Starts at an odd address, so the copy crosses a word boundary. Byte 0 keeps its 0x12, three
  // bytes complete the first word and three begin the second, whose last byte was not written and
  // reads 0.
  platform::BusCopyToBoard(m::kPageBuf1 + 1, bytes, 6);
  EXPECT_EQ(BusRead32(m::kPageBuf1), 0x12010203u);
  EXPECT_EQ(BusRead32(m::kPageBuf1 + 4), 0x04050600u);
}

// An access nobody answers must not stop the run: reads give 0, writes vanish, and both leave an
// event. The events are checked by index, so the order of the accesses here matters.
TEST_F(BoardTest, UnansweredAddressesAreReportedAndReadZero) {
  EXPECT_EQ(BusRead16(0xFA40FFF0), 0);
  BusWrite32(0x00001000, 7);
  EXPECT_EQ(BusRead8(m::kMode), 0);  // registers take 16/32-bit cycles only
  uint8_t buf[4] = {9, 9, 9, 9};
  platform::BusCopyFromBoard(buf, m::kPageBuf1, 4);  // no FPGA RAM on a standard FPGA
  EXPECT_EQ(buf[0], 0);
  // Fatal if there are fewer, because the lines below index the first three events.
  ASSERT_GE(board->Events().size(), 3u);
  EXPECT_EQ(board->Events()[0].kind, sim::BoardFault::kUnknownAddress);
  EXPECT_EQ(board->Events()[0].addr, 0xFA40FFF0u);
  EXPECT_EQ(board->Events()[1].addr, 0x00001000u);
  EXPECT_TRUE(board->Events()[1].write);
  EXPECT_EQ(board->Events()[2].kind, sim::BoardFault::kBadWidth);
  // The single read and the single write, plus one event for each of the four bytes copied. The
  // byte read of kMode counts as a bad width instead.
  EXPECT_EQ(board->EventCount(sim::BoardFault::kUnknownAddress), 2u + 4u);
}

TEST_F(BoardTest, OscillatorRegisterTakesBothWidths) {
  BusWrite32(m::kOscFreq, 0x00AB0000);
  // The 16-bit access at the same address works on the low half, unlike RAM, where that address
  // holds the high half. Only bits 0 to 11 are replaced, so 0x00AB0000 becomes 0x00AB0800.
  BusWrite16(m::kOscFreq, static_cast<uint16_t>((BusRead16(m::kOscFreq) & 0xF000) | 0x800));
  EXPECT_EQ(BusRead32(m::kOscFreq), 0x00AB0800u);
}

// The FPGA answers at 0xFA400000 through bank 3, through bank 0, or through no bank (-1), and its
// wait states come from the option register of the bank in use. Without a bank there are none to
// report, hence -1.
TEST_F(BoardTest, MemoryControllerPlacesTheFpga) {
  EXPECT_EQ(platform::CpuImmrGet(), m::kImmr);
  const uint32_t immr = platform::CpuImmrGet() & 0xFFFF0000u;
  struct Case {
    int bank;
    uint32_t br0lo, br3lo;
    int ws;
  };
  const Case cases[] = {{3, 0xFE000000u, 0xFA400000u, 3}, {0, 0xFA400000u, 0, 3}, {-1, 0xFE000000u, 0, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bank);
    board->FpgaBankSet(c.bank);
    EXPECT_EQ(BusRead32(immr + 0x100) & 0xFFFF8000u, c.br0lo);
    EXPECT_EQ(BusRead32(immr + 0x118) & 0xFFFF8000u, c.br3lo);
    EXPECT_EQ(board->FpgaWaitStates(), c.ws);
  }
  // The loop ended with no bank set, so bank 3 has to come back before its option register means
  // anything.
  board->FpgaBankSet(3);
  const uint32_t or3 = immr + 0x11C;
  // Bits 4 to 7 hold the wait states: clearing 0xF0 and setting 0xB0 gives 11. Bit 0x8000 lies
  // outside that field, and clearing it later must leave the 0xB0 alone.
  BusWrite32(or3, (BusRead32(or3) & ~0xF0u) | 0x8000u | 0xB0u);
  EXPECT_EQ(board->FpgaWaitStates(), 11);
  EXPECT_EQ(BusRead32(or3) & 0x8000u, 0x8000u);
  BusWrite32(or3, BusRead32(or3) & ~0x8000u);
  EXPECT_EQ(BusRead32(or3) & 0x80F0u, 0xB0u);
}

TEST_F(BoardTest, TimerAdvancesOnEveryReadAndWraps) {
  uint16_t last = BusRead16(m::kTimer);
  // More reads than the 65,536 values of a 16-bit counter, so the wrap is passed at least once.
  // The check is fatal, to avoid thousands of identical failures.
  for (int i = 0; i < 70000; ++i) {
    const uint16_t t = BusRead16(m::kTimer);
    ASSERT_NE(t, last);
    last = t;
  }
}

TEST_F(BoardTest, StreamBoardRegistersAreStorage) {
  Use(0xF117, 1);
  BusWrite32(m::kRgLength1, 2112);
  BusWrite32(m::kRgLength2, 2112);
  // Each register gets its own address as its value, so RecordedReg would show two registers mixed
  // up.
  for (uint32_t r : m::kMsRecorded) BusWrite32(r, r);
  EXPECT_EQ(board->RgLength(0), 2112u);
  EXPECT_EQ(BusRead32(m::kRgLength2), 2112u);
  for (unsigned i = 0; i < 6; ++i) EXPECT_EQ(board->RecordedReg(i), m::kMsRecorded[i]);
  BusWrite32(m::kMsBramAddr, 2 * 0x2401 + 3);
  // The low three bits are dropped: 2 * 0x2401 + 3 is 0x4805 and reads back as 0x4800.
  EXPECT_EQ(BusRead32(m::kMsBramAddr), (2u * 0x2401 + 3) & ~7u);
  BusWrite32(m::kMsCtrl, 0x4000 | 0x800000 | 0x80000000u);
  EXPECT_EQ(BusRead32(m::kMsCtrl), 0x80804000u);
  EXPECT_TRUE(board->Events().empty()) << Events();
}

// Uses no fixture, because it needs the state with no board installed. The access count is shared
// by the whole program, so the test compares with the value before its one read and one write.
TEST(NoBoard, BusCallsAnswerZeroAndAreCounted) {
  sim::SimBoard::Install(nullptr);
  const uint64_t before = sim::SimBoard::NoBoardAccesses();
  EXPECT_EQ(BusRead16(m::kGangPort), 0);
  BusWrite16(m::kGangPort, 1);
  EXPECT_EQ(sim::SimBoard::NoBoardAccesses(), before + 2);
}

}  // namespace
}  // namespace simtest
