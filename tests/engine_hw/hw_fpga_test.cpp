// FPGA assists: state machine, bit-error records, block RAM, host stream, self tests.
#include <cstring>
#include <memory>

#include "tests/engine_hw/hw_rig.h"

using namespace hwtest;
namespace map = sim::map;

namespace {

constexpr uint32_t kPage = sim::SimNand::kPageBytes;

// Accelerated rig with the part powered, legacy pins and the state machine set up.
struct SmRig : HwRig {
  // Init comes first because it runs the FPGA self tests. SM_Clear comes last, so each test starts
  // with no leftover results and a zero length register, which the busy-wait test checks.
  explicit SmRig(const sim::BoardConfig& board, uint32_t busyPollUs = 0) : HwRig(board) {
    EXPECT_EQ(Init(), 0);
    LegacyPins();
    PowerUp();
    hw->SetFPGADefaults();
    // Fields as the tests show them: page length, address cycles, data width, two fields whose
    // values vary between tests, and the delay before the first busy poll in microseconds.
    NAND_API_PARMS p{kPage, 5, 8, 0, 1, busyPollUs};
    hw->SM_InitNandParameters(&p);
    hw->SM_Clear();
  }
  // What the engine loads before a program start: ready, not protected, no FAIL.
  void ProgStatusCompare() {
    // Set mask bits are ignored. 0xFF3E leaves bits 7, 6 and 0 to be compared, and against 0xC0
    // they must read 1, 1 and 0.
    CompareMaskSet(0xFF3E);
    hw->CompareValueSet(0xC0);
  }
};

struct SmCase {
  uint16_t version;
  uint8_t revision;
  uint32_t secondBufOffset;  // from the FPGA base
};

// The offsets follow from the windows: 0x11000 is 0x1000 into the RAM at 0x10000, 0x14000 is a
// window of its own, and 0x1A400 is 0x18000 + 0x2400, the middle of the 0x4800-byte block RAM.
const SmCase kSmCases[] = {
    {0xF116, 1, 0x11000},  // revision <= 3: second buffer inside the first window
    {0xF116, 5, 0x14000},
    {0xF110, 4, 0x14000},  // nibble sums, no records
    {0xF117, 1, 0x1A400},  // streamed FPGA: both buffers in the block RAM
};

// Each socket gets its own block, 300, 307, 314 and 321, with the same page number. A row address
// sent to the wrong socket therefore shows up as data in the wrong place.
void RowsFor(uint32_t page, uint32_t rows[4]) {
  for (unsigned i = 0; i < 4; ++i) rows[i] = Row(300 + 7 * i, page);
}

}  // namespace

TEST(HwSm, ProgramsAndComparesPagesThroughBothBuffersAndSlots) {
  for (const SmCase& c : kSmCases) {
    SCOPED_TRACE(testing::Message() << std::hex << "version 0x" << c.version << " rev " << int(c.revision));
    SmRig r(Fpga(c.version, c.revision));
    EXPECT_EQ(r.hw->SecondBufferGet(), map::kFpgaBase + c.secondBufOffset);
    constexpr uint32_t kPages = 5;
    std::vector<uint8_t> data[kPages];
    for (uint32_t p = 0; p < kPages; ++p) data[p] = PageData(p + 40);

    // Program: page p+1 is loaded while page p runs; results are collected
    // just before the next start.
    r.ProgStatusCompare();
    r.hw->SM_SetSwitchMask(2, 1);
    // Selects the buffer for the page being loaded. It flips after every start, so the running
    // page keeps its buffer untouched while the next one is filled.
    bool second = false;
    for (uint32_t p = 0; p < kPages; ++p) {
      uint32_t rows[4], addr[5];
      RowsFor(p, rows);
      HwRig::SmAddr(rows, addr);
      r.hw->SM_SetNandAddr(addr, second);
      r.hw->CopyData2BRAM(data[p].data(), second, kPage);
      // The first pass has no earlier operation to collect. From then on the result read here
      // belongs to page p - 1, not to the page just loaded.
      if (p > 0) {
        EXPECT_EQ(r.hw->SM_ProgData_GetResult(), 0) << p - 1;
      }
      r.hw->SM_DataWriteBuff8(kPage, second);
      const sim::SmOpRecord& op = r.Board().LastSmOp();
      EXPECT_EQ(op.kind, sim::SmOpRecord::kProgram);
      EXPECT_EQ(op.secondBuffer, second);
      EXPECT_EQ(op.length, kPage);
      second = !second;
    }
    // The loop collects only up to the page before last, so the final page needs this extra call.
    EXPECT_EQ(r.hw->SM_ProgData_GetResult(), 0);
    r.hw->SM_ResetSwitchMask();
    for (uint32_t p = 0; p < kPages; ++p) {
      uint32_t rows[4];
      RowsFor(p, rows);
      // The arrays are read directly, so a fault in the compare path cannot hide a bad program.
      for (unsigned dut = 0; dut < 4; ++dut)
        EXPECT_EQ(r.Nand(dut).RawPage(rows[dut] / 64, rows[dut] % 64), data[p]) << "page " << p << " DUT " << dut;
    }

    // Compare the same pages; one bit error on DUT 2 in page 3.
    r.Nand(2).ReadFlipInject(Row(314, 0) / 64, 3, {8 * 1000 + 2});
    r.hw->SM_SetSwitchMask(2, 1);
    second = false;
    for (uint32_t p = 0; p < kPages; ++p) {
      uint32_t rows[4], addr[5];
      RowsFor(p, rows);
      HwRig::SmAddr(rows, addr);
      r.hw->SM_SetNandAddr(addr, second);
      r.hw->CopyData2BRAM(data[p].data(), second, kPage);
      if (p > 0) {
        // Bit n of the result stands for DUT n. The flip sits in block 314 = 300 + 7 * 2, page 3,
        // so 0x4 (DUT 2) is due only on the pass with p == 4, when page 3 is collected.
        EXPECT_EQ(r.hw->SM_VerData_GetResult(), p - 1 == 3 ? 0x4 : 0) << p - 1;
      }
      r.hw->SM_DataCompareBuff8(kPage, second, true);
      EXPECT_EQ(r.Board().LastSmOp().kind, sim::SmOpRecord::kCompare);
      EXPECT_EQ(r.Board().LastSmOp().secondBuffer, second);
      second = !second;
    }
    EXPECT_EQ(r.hw->SM_VerData_GetResult(), 0);
    r.hw->SM_ResetSwitchMask();
    EXPECT_EQ(r.rig.Faults(), "");
  }
}

TEST(HwSm, PageCopyEndsOnAWholeWordWithoutReadingPastTheSource) {
  HwRig r(Fpga(0xF116, 5));
  ASSERT_EQ(r.Init(), 0);
  // A heap block of exactly 6 bytes lets a memory checker catch a copy that reads a full second
  // word from the source.
  std::unique_ptr<uint8_t[]> src(new uint8_t[6]{1, 2, 3, 4, 5, 6});
  const uint32_t buf2 = map::kFpgaBase + 0x14000;
  // The return value is the address after the last word written: 6 bytes round up to 8. The two
  // filler bytes must be 0xFF, the erased state of NAND, so they would not program any cell.
  EXPECT_EQ(r.hw->CopyData2BRAM(src.get(), true, 6), buf2 + 8);
  const uint8_t want[8] = {1, 2, 3, 4, 5, 6, 0xFF, 0xFF};
  EXPECT_EQ(std::memcmp(r.Board().FpgaRam(buf2), want, 8), 0);
  // A length that is already a multiple of 4 gets no padding, so 4 bytes in the first buffer end
  // at 0x10004.
  EXPECT_EQ(r.hw->CopyData2BRAM(src.get(), false, 4), map::kFpgaBase + 0x10004);
}

TEST(HwSm, InterleavedVerifyAndBusyWaitRegister) {
  {
    SmRig r(Fpga(0xF116, 1), 150);
    // The register counts 48 ticks per microsecond, so 150 becomes 7200.
    EXPECT_EQ(r.Board().Peek(map::kSmBusyWait), 150u * 48);
    r.hw->SM_SetInterleavedVerify(true);
    // Interleaved verify is bit 0x20 of the configuration: 0x315 turns into 0x335 and back, and
    // the other bits must survive both calls.
    EXPECT_EQ(r.Board().Peek(map::kSmNandCfg), 0x335u | 0x20u) << "5 cycles, two-cycle read, x8, verify";
    r.hw->SM_SetInterleavedVerify(false);
    EXPECT_EQ(r.Board().Peek(map::kSmNandCfg), 0x315u);
    EXPECT_EQ(r.Board().Peek(map::kSmLength), 0u) << "cleared by SM_Clear";
  }
  {
    SmRig r(Fpga(0xF110, 5), 150);  // busy-wait register only from revision 6
    EXPECT_EQ(r.Board().Peek(map::kSmBusyWait), 0u);
    // The text is matched exactly, including its spelling and the newline, so changing the
    // engine's message breaks this check.
    EXPECT_NE(sim::kernel::DebugOutput().find(
                  "*WARNNING, Delay before busy poll NOT supportted while uSdelayBusyPoll = #150!!!!!\n"),
              std::string::npos);
  }
}

TEST(HwSm, TimeoutsAreReportedPerSocket) {
  SmRig r(Fpga(0xF116, 5));
  r.Board().SmPollLimitSet(20);
  const auto page = PageData(9);
  uint32_t rows[4], addr[5];
  RowsFor(0, rows);
  HwRig::SmAddr(rows, addr);

  // Program: DUT 1 never becomes ready.
  r.ProgStatusCompare();
  // DUT 1 is held busy before the start, so the program can never complete on that socket while
  // the other three finish.
  r.Nand(1).StuckBusySet(true);
  r.hw->SM_SetSwitchMask(2, 1);
  r.hw->SM_SetNandAddr(addr, false);
  r.hw->CopyData2BRAM(page.data(), false, kPage);
  r.hw->SM_DataWriteBuff8(kPage, false);
  // A socket that times out is reported twice: as failed in the low nibble and as timed out in the
  // high one. DUT 1 gives 0x02 + 0x20.
  EXPECT_EQ(r.hw->SM_ProgData_GetResult(), 0x22);
  EXPECT_NE(sim::kernel::DebugOutput().find("ProgData_GetResult: DUT timeout, mask 0x2\n"), std::string::npos);
  EXPECT_EQ(r.Board().Peek(map::kSmCtrl) & 0xFF, 0u) << "the reset pulse leaves the state machine ready";
  r.Nand(1).InjectionsClear();  // StuckBusySet(false) alone leaves a finished op busy
  r.hw->SM_ResetSwitchMask();
  ASSERT_TRUE(r.WaitReady());

  // Compare: DUT 2 times out while DUT 0 mismatches.
  for (unsigned dut = 0; dut < 4; ++dut) r.Nand(dut).RawWrite(rows[dut] / 64, rows[dut] % 64, page.data());
  r.hw->SM_ResetSwitchMask();
  r.Nand(0).ReadFlipInject(rows[0] / 64, rows[0] % 64, {77});
  r.hw->SM_SetSwitchMask(2, 1);
  // No address or data is loaded again: the compare runs with the address and first buffer set up
  // for the program, which must survive the timeout handling.
  r.hw->SM_DataCompareBuff8(kPage, false, true);
  r.Nand(2).StuckBusySet(true);
  // DUT 2 times out, giving 0x40 + 0x04, and DUT 0 mismatches, giving 0x01. A timeout on one
  // socket must not hide the compare result of another.
  EXPECT_EQ(r.hw->SM_VerData_GetResult(), 0x45) << r.rig.Faults();
  EXPECT_NE(sim::kernel::DebugOutput().find("VerData_GetResult: DUT timeout, mask 0x4\n"), std::string::npos);
  r.Nand(2).InjectionsClear();
  r.hw->SM_ResetSwitchMask();
  ASSERT_TRUE(r.WaitReady());
  EXPECT_EQ(r.rig.Faults(), "");
}

TEST(HwSm, ParameterAndResetFailures) {
  struct Case {
    // Bits under mask are forced to value: value equal to mask means stuck at 1, value 0 means
    // stuck at 0.
    uint32_t addr, mask, value;
    int step;  // 0 SM_Clear, 1 SM_InitNandParameters, 2 SetFPGADefaults
    const char* text;
  };
  const Case cases[] = {
      {map::kSmCtrl, 0x1, 0x1, 0, "Clear: SM busy fail"},
      {map::kSmCtrl, 0x40, 0x40, 0, "Clear: SM reset failed"},
      {map::kSmCompQ, 0x8, 0x8, 0, "Clear: Compare result reset failed"},
      {map::kBitFaultSum, 0x100, 0x100, 0, "Clear: BitError result reset failed"},
      {map::kSmNandCfg, 0x1000, 0, 1, "SM_COUNT_REG verify fail"},
      {map::kSmLength, 0x8000, 0, 1, "m_SM_START_ADDR_REG verify fail"},
      {map::SmSwitchMask(1), 0x10, 0x10, 2, "SetFPGADefaults: Register reset fail"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    HwRig r(Fpga(0xF116, 1));
    ASSERT_EQ(r.Init(), 0);
    // Injected after Init, because the self tests in Init could otherwise report the bad register
    // first.
    r.Board().StuckBitsInject(c.addr, c.mask, c.value);
    // A bit stuck at 0 is noticed only if the written value has it set. Length 0x8840 contains bit
    // 0x8000, which the normal page length does not.
    NAND_API_PARMS p{0x8840, 5, 8, 7, 0, 0};
    ExpectHostError(
        [&] {
          if (c.step == 0) r.hw->SM_Clear();
          if (c.step == 1) r.hw->SM_InitNandParameters(&p);
          if (c.step == 2) r.hw->SetFPGADefaults();
        },
        32, c.text);
  }
  HwRig r(Fpga(0xF116, 1));
  ASSERT_EQ(r.Init(), 0);
  // The third field is the data width. 12 has to be refused with a host error.
  NAND_API_PARMS p{kPage, 5, 12, 0, 0, 0};
  ExpectHostError([&] { r.hw->SM_InitNandParameters(&p); }, 32, "unsupported data width");
}

// ---------------------------------------------------------------------------
// Bit errors

TEST(HwBitErrors, RecordsFillTheSectorTableNibbleSumsDoNot) {
  struct Flip {
    unsigned dut;
    std::vector<uint32_t> bits;
  };
  // DUT 0: 2 bits at byte 2,050 and 1 at byte 2,064; DUT 1: 3 bits at byte 10;
  // DUT 3: 1 bit at byte 600.
  const Flip flips[] = {{0, {8 * 2050, 8 * 2050 + 5, 8 * 2064 + 1}}, {1, {80, 81, 82}}, {3, {8 * 600}}};

  // Shared by both FPGA types below, so the same set of flips is seen once through records and
  // once through nibble sums.
  auto compare = [&](HwRig& r) {
    const auto page = PageData(21);
    for (unsigned dut = 0; dut < 4; ++dut) r.Nand(dut).RawWrite(50, 0, page.data());
    for (const Flip& f : flips) r.Nand(f.dut).ReadFlipInject(50, 0, f.bits);
    uint32_t rows[4] = {Row(50, 0), Row(50, 0), Row(50, 0), Row(50, 0)}, addr[5];
    HwRig::SmAddr(rows, addr);
    r.hw->SM_SetSwitchMask(2, 1);
    r.hw->SM_SetNandAddr(addr, false);
    r.hw->CopyData2BRAM(page.data(), false, kPage);
    r.hw->SM_DataCompareBuff8(kPage, false, true);
    // DUTs 0, 1 and 3 carry flips: 0x1 + 0x2 + 0x8.
    EXPECT_EQ(r.hw->SM_VerData_GetResult(), 0xB);
    r.hw->SM_ResetSwitchMask();
  };

  {
    // SmRig does not fit here, as its constructor already runs Init and the two settings must be
    // in place before that.
    HwRig r(Fpga(0xF116, 5));
    r.Host().SettingSet("Error bits allowed per sector", 1);
    r.Host().SettingSet("sector structure for error bits", 1);
    ASSERT_EQ(r.Init(), 0);
    r.LegacyPins();
    r.PowerUp();
    r.hw->SetFPGADefaults();
    NAND_API_PARMS p{kPage, 5, 8, 0, 1, 0};
    r.hw->SM_InitNandParameters(&p);
    compare(r);
    uint8_t table[16][4] = {};
    // One byte per socket with DUT 0 lowest: 3, 3, 0 and 1 errors. The table is indexed by sector,
    // then socket.
    EXPECT_EQ(r.hw->GetBitErrStatus(table, 2048, 64), 0x01000303u);
    uint8_t want[16][4] = {};
    want[0][0] = 2;  // spare byte 2 belongs to sector 0
    want[1][0] = 1;  // spare byte 16 to sector 1
    // Byte 10 falls in sector 0 and byte 600 in sector 1, since 600 / 512 = 1.
    want[0][1] = 3;
    want[1][3] = 1;
    EXPECT_EQ(std::memcmp(table, want, sizeof table), 0);

    // Sockets that are not active are left out.
    r.Board().ActiveMaskSet(0x7);
    std::memset(table, 0, sizeof table);
    // The returned sums still include DUT 3. Only its table entry disappears, which is why want
    // changes and the expected sum does not.
    EXPECT_EQ(r.hw->GetBitErrStatus(table, 2048, 64), 0x01000303u);
    want[1][3] = 0;
    EXPECT_EQ(std::memcmp(table, want, sizeof table), 0);
    r.Board().ActiveMaskSet(0xF);

    // Geometry that puts an offset past the 16 sectors: counted, never stored.
    uint8_t big[17][4] = {};
    // With a 512-byte main area, byte 2,050 counts as spare byte 1,538, and 1,538 / 16 = 96 is far
    // beyond the last row.
    EXPECT_EQ(r.hw->GetBitErrStatus(big, 512, 16), 0x01000303u);
    for (unsigned i = 0; i < 4; ++i) EXPECT_EQ(big[16][i], 0) << i;
    EXPECT_EQ(big[0][1], 3);
    // No whole 512-byte sector: nothing is attributed.
    std::memset(big, 0, sizeof big);
    EXPECT_EQ(r.hw->GetBitErrStatus(big, 256, 16), 0x01000303u);
    for (auto& row : big)
      for (uint8_t v : row) EXPECT_EQ(v, 0);
  }
  {
    HwRig r(Fpga(0xF110, 4));
    ASSERT_EQ(r.Init(), 0);
    r.LegacyPins();
    r.PowerUp();
    r.hw->SetFPGADefaults();
    NAND_API_PARMS p{kPage, 5, 8, 0, 1, 0};
    r.hw->SM_InitNandParameters(&p);
    compare(r);
    uint8_t table[16][4] = {};
    // Sums carry no position, so the table has to stay empty: 3, 3, 0 and 1 from the lowest nibble
    // up.
    EXPECT_EQ(r.hw->GetBitErrStatus(table, 2048, 64), 0x1033u) << "a nibble per socket";
    for (auto& row : table)
      for (uint8_t v : row) EXPECT_EQ(v, 0);
  }
}

TEST(HwBitErrors, SectorStructures) {
  // One bit error of DUT 0 at each byte offset; which sector it lands in.
  struct Case {
    uint8_t structure;
    uint32_t offset;
    unsigned sector;
  };
  // Offsets sit at the edges of sectors: 527 / 528 = 0 but 528 / 528 = 1. In structure 3, spare
  // byte 47 gives 47 / 16 = 2.
  const Case cases[] = {
      {0, 527, 0},  {0, 528, 1},       {0, 2111, 3},  // 528-byte sectors through the spare area
      {1, 2047, 3}, {1, 2050, 0},      {1, 2064, 1},  // spare bytes in 16-byte shares
      {2, 1055, 1}, {2, 1056, 2},                     // automatic size: 2112 / 4 = 528
      {3, 1535, 2}, {3, 2048 + 47, 2},                // main by 512, spare by 528 - 512
  };
  HwRig r(Fpga(0xF117, 2));
  r.Host().SettingSet("Error bits allowed per sector", 1);
  ASSERT_EQ(r.Init(), 0);
  r.LegacyPins();
  r.PowerUp();
  r.hw->SetFPGADefaults();
  NAND_API_PARMS p{kPage, 5, 8, 0, 1, 0};
  r.hw->SM_InitNandParameters(&p);
  const auto page = PageData(5);
  // Each case moves on to a new block, because flips injected for earlier cases are never cleared.
  uint32_t block = 60;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "structure " << int(c.structure) << " offset " << c.offset);
    // Set directly in the object, so one rig serves all cases. This relies on the structure being
    // looked up when errors are read, not fixed during Init.
    r.hw->m_SectorStructForErrBits = c.structure;
    for (unsigned dut = 0; dut < 4; ++dut) r.Nand(dut).RawWrite(block, 0, page.data());
    r.Nand(0).ReadFlipInject(block, 0, {8 * c.offset});
    uint32_t rows[4] = {Row(block, 0), Row(block, 0), Row(block, 0), Row(block, 0)}, addr[5];
    HwRig::SmAddr(rows, addr);
    r.hw->SM_SetSwitchMask(2, 1);
    r.hw->SM_SetNandAddr(addr, false);
    r.hw->CopyData2BRAM(page.data(), false, kPage);
    r.hw->SM_DataCompareBuff8(kPage, false, true);
    EXPECT_EQ(r.hw->SM_VerData_GetResult(), 0x1);
    r.hw->SM_ResetSwitchMask();
    uint8_t table[16][4] = {};
    EXPECT_EQ(r.hw->GetBitErrStatus(table, 2048, 64), 1u);
    // All 16 sectors are checked, so an error counted twice or in a neighbour fails too.
    for (unsigned s = 0; s < 16; ++s) EXPECT_EQ(table[s][0], s == c.sector ? 1 : 0) << "sector " << s;
    ++block;
  }
}

// ---------------------------------------------------------------------------
// Block RAM and host stream

TEST(HwStream, BlockRamCopiesWrapInsideThePageRam) {
  HwRig r(Fpga(0xF117, 1));
  ASSERT_EQ(r.Init(), 0);
  uint8_t* ram = r.Board().BlockRam();
  const uint8_t tail[4] = {1, 2, 3, 4}, head[4] = {5, 6, 7, 8};
  // 0x47FC is the last word of the 0x4800-byte RAM. An 8-byte read from there has to take its
  // second word from offset 0.
  std::memcpy(ram + 0x47FC, tail, 4);
  std::memcpy(ram, head, 4);
  uint8_t out[8] = {};
  r.hw->RG_CopyBRAMBuffer(out, 8, 0x47FC, true);
  const uint8_t want[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  EXPECT_EQ(std::memcmp(out, want, 8), 0);
  EXPECT_EQ(r.Board().RgLength(0), 8u);
  EXPECT_EQ(r.Board().RgLength(1), 8u);
  // An offset past the RAM is taken modulo its size.
  uint8_t again[4] = {};
  r.hw->RG_CopyBRAMBuffer(again, 4, 0x4800, false);
  EXPECT_EQ(std::memcmp(again, head, 4), 0);

  ExpectHostError([&] { r.hw->RG_CopyBRAMBuffer(out, 6, 0, false); }, 32, "assert failed: (nBytes%4)==0");
  ExpectHostError([&] { r.hw->RG_CopyBRAMBuffer(out, 4, 2, false); }, 32, "assert failed: (byte_addr%4)==0");
  ExpectHostError([&] { r.hw->RG_SetBRAM_Mux(1); }, 32, "assert failed: false");
  ExpectHostError([&] { r.hw->RG_DataInputSel(2); }, 32, "assert failed: false");
  // The selector occupies the top two bits, so 2 reads back as 0x80000000. Writing 0 afterwards
  // proves that the old value is cleared and not merely ORed.
  r.hw->RG_SetBRAM_Mux(2);
  EXPECT_EQ(r.Board().MsCtrl() & 0xC0000000u, 0x80000000u);
  r.hw->RG_SetBRAM_Mux(0);
  EXPECT_EQ(r.Board().MsCtrl() & 0xC0000000u, 0u);
}

TEST(HwStream, LoadsTheHostStreamAndProgramsFromIt) {
  SmRig r(Fpga(0xF117, 1));
  std::vector<uint8_t> image = PageData(77, 0x8000);
  r.Host().ImageSet(image);
  uint32_t status[2] = {0, 1};
  uint64_t pos = 0, aux = 0;
  ASSERT_TRUE(r.Host().MassStorageCtl(MSCTL_SEEK, status, &pos, &aux));  // preloads 8 KiB at RAM 0

  // The preload must finish first, since moving the RAM address while the stream is busy is an
  // error.
  r.hw->SD_MassStorageWaitDone();
  r.hw->RG_MassStorageSetAddrWrapMode(true);
  r.hw->RG_MassStorageSetBRAMAddr(0x2000);
  EXPECT_EQ(r.Board().Peek(map::kMsBramAddr), 0x4000u);
  // 24 * 512 = 0x3000 bytes, of which 0x2800 fit before the end of the RAM and 0x800 go to its
  // start. The stream continues at image offset 0x2000, right after the preload.
  r.hw->SD_MassStorageLoad(24);  // 12 KiB from 0x2000: wraps to the start at 0x4800
  r.hw->SD_MassStorageWaitDone();
  EXPECT_EQ(r.hw->RG_MassStorageGetCurrentBRAMBuffer(), 0);
  const uint8_t* ram = r.Board().BlockRam();
  EXPECT_EQ(std::memcmp(ram + 0x2000, image.data() + 0x2000, 0x2800), 0);
  EXPECT_EQ(std::memcmp(ram, image.data() + 0x4800, 0x0800), 0);

  // A page from block-RAM offset 0x4000, wrapping into the start of the RAM.
  r.ProgStatusCompare();
  r.hw->SM_SetSwitchMask(2, 0);
  uint32_t rows[4], addr[5];
  RowsFor(9, rows);
  HwRig::SmAddr(rows, addr);
  r.hw->SM_SetNandAddr(addr, false);
  // The offset is taken modulo 0x4800, leaving 0x4000. From there 0x800 bytes reach the end of the
  // RAM and the last 64 bytes of the page come from its start.
  r.hw->RG_StartOp(AlgorithmTypes::PROGRAM, kPage, 0x4800 + 0x4000, true, true, false);
  EXPECT_EQ(r.Board().RgLength(0), kPage);
  EXPECT_EQ(r.Board().RgLength(1), kPage);
  EXPECT_TRUE(r.Board().LastSmOp().fromStream);
  EXPECT_EQ(r.Board().LastSmOp().bramOffset, 0x4000u);
  EXPECT_EQ(r.hw->SM_ProgData_GetResult(), 0);
  std::vector<uint8_t> want(ram + 0x4000, ram + 0x4800);
  want.insert(want.end(), ram, ram + (kPage - 0x800));
  for (unsigned dut = 0; dut < 4; ++dut) EXPECT_EQ(r.Nand(dut).RawPage(rows[dut] / 64, 9), want) << dut;

  r.hw->RG_Reset();
  EXPECT_EQ(r.Board().MsCtrl() & 0x800000u, 0u);
  EXPECT_EQ(r.Board().MsCtrl() & 0x3F000000u, 15u << 24);
  for (unsigned i = 0; i < 3; ++i) EXPECT_EQ(r.Board().Peek(map::SmSwitchMask(i)), 0u);
  EXPECT_EQ(r.rig.Faults(), "");
}

TEST(HwStream, StreamFaultsAreJobErrors) {
  HwRig r(Fpga(0xF117, 1));
  ASSERT_EQ(r.Init(), 0);
  r.Host().ImageSet(std::vector<uint8_t>(0x4000, 0x5A));
  r.hw->RG_MassStorageSetBRAMAddr(0);
  // Keeps the stream busy for a few polls, so the second load and the address change below both
  // meet a running transfer and must be refused.
  r.Board().StreamBusyPollsSet(5);
  r.hw->SD_MassStorageLoad(1);
  ExpectHostError([&] { r.hw->SD_MassStorageLoad(1); }, 553, "");
  ExpectHostError([&] { r.hw->RG_MassStorageSetBRAMAddr(0x200); }, 553, "SM_BUSY\n");
  r.hw->SD_MassStorageWaitDone();  // busy clears within the polls

  r.Board().StreamBusyPollsSet(0);
  // The load itself still succeeds. The error surfaces only in the wait, so a caller that skips
  // the wait would miss it.
  r.Board().StreamErrorInject(0x1000);
  r.hw->SD_MassStorageLoad(1);
  ExpectHostError([&] { r.hw->SD_MassStorageWaitDone(); }, 553, "");

  // With bit 0x10 stuck at 1 the address does not read back as written, which the setter has to
  // detect.
  r.Board().StuckBitsInject(map::kMsBramAddr, 0x10, 0x10);
  ExpectHostError([&] { r.hw->RG_MassStorageSetBRAMAddr(0x200); }, 553, "i=000\n");
}

// ---------------------------------------------------------------------------
// Self tests

TEST(HwSelfTest, InjectedStuckBitsGiveTheirCodes) {
  struct Case {
    uint16_t version;
    uint8_t revision;
    uint32_t addr, mask, value;
    const char* text;  // null: passes
  };
  const uint32_t base = map::kFpgaBase;
  // In the RAM rows a bit stuck at 0 cannot be seen in a cleared word and needs a nonzero pattern
  // to show. That is why the same window has two codes, such as 1 and 50, or 2 and 52.
  const Case cases[] = {
      {0xF116, 1, map::kCompareValue, 0x4, 0x4, "FPGARegisterTest failed - code 1\n"},
      {0xF116, 1, map::DutWData(2), 0x1, 0x1, "FPGARegisterTest failed - code 4\n"},
      {0xF116, 1, map::kDutDataSel, 0x8000, 0, "FPGARegisterTest failed - code 6\n"},
      {0xF116, 1, map::kLegacyCfg, 0x1, 0x1, "FPGARegisterTest failed - code 7\n"},
      {0xF116, 1, map::kLegacyCfg, 0x100, 0x100, nullptr},  // only the low 8 bits count
      {0xF116, 1, base + 0x10004, 0x1, 0x1, "Reset to solve: BRAM failed - code 1"},
      {0xF116, 5, base + 0x14004, 0x1, 0x1, "Reset to solve: BRAM failed - code 2"},
      {0xF116, 1, base + 0x14004, 0x1, 0x1, nullptr},  // no second window below revision 4
      {0xF116, 1, base + 0x10000, 0x8, 0, "Reset to solve: BRAM failed - code 50"},
      {0xF111, 4, base + 0x12008, 0x80000000u, 0, "Reset to solve: BRAM failed - code 51"},
      {0xF116, 5, base + 0x14000, 0x8, 0, "Reset to solve: BRAM failed - code 52"},
      {0xF117, 1, base + 0x18000 + 0x47FC, 0x1, 0x1, "Reset to solve: BRAM failed - code 2"},
      {0xF117, 1, base + 0x18000, 0x8, 0, "Reset to solve: BRAM failed - code 3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << "version 0x" << c.version << " addr 0x" << c.addr);
    HwRig r(Fpga(c.version, c.revision));
    // Injected before Init, because Init is what runs the self tests.
    r.Board().StuckBitsInject(c.addr, c.mask, c.value);
    if (c.text) {
      ExpectHostError([&] { r.Init(); }, 32, c.text);
    } else {
      EXPECT_EQ(r.Init(), 0);
    }
    EXPECT_EQ(r.Host().MemLiveCount(), 0u) << "self-test buffer released";
    // The tested registers are put back.
    EXPECT_EQ(r.Board().Peek(map::DutWData(1)), 0u);
  }
}

TEST(HwSelfTest, WithoutMemoryTheTestStops) {
  HwRig r(Fpga(0xF116, 1));
  // The first allocation is the RAM test's buffer, the only one Init makes, as the last test
  // confirms.
  r.Host().MemFailNth(1);
  ExpectHostError([&] { r.Init(); }, 553, "No enough memory for FPGATest_BRAM");
}

TEST(HwSelfTest, PassingTestsLeaveRamClearAndAdvanceThePatterns) {
  // The patterns are static and move on with every Init in the process, so the starting value has
  // to be read, not assumed.
  const uint16_t first = NANDHardwareAPI::s_RegTestPattern[0];
  HwRig r(Fpga(0xF116, 5));
  // A nonzero value written beforehand shows that the register test saves and restores, and does
  // not simply clear.
  platform::BusWrite16(map::DutWData(3), 0x1357);
  ASSERT_EQ(r.Init(), 0);
  // The cast reproduces the 16-bit wrap: from 65000 the next value is 464, not 66000.
  EXPECT_EQ(NANDHardwareAPI::s_RegTestPattern[0], static_cast<uint16_t>(first + 1000));
  EXPECT_EQ(r.Board().Peek(map::DutWData(3)), 0x1357u);
  const uint8_t* ram = r.Board().FpgaRam(map::kFpgaBase + 0x10000);
  ASSERT_NE(ram, nullptr);
  // Samples both windows, at 0x0 and 0x4000, including the last word of each one's first 8 KiB.
  for (uint32_t off : {0x0u, 0x1FFCu, 0x2000u, 0x203Cu, 0x4000u, 0x5FFCu}) {
    uint32_t w;
    std::memcpy(&w, ram + off, 4);
    EXPECT_EQ(w, 0u) << std::hex << off;
  }
  const auto allocs = r.Host().Calls("MemAlloc");
  ASSERT_EQ(allocs.size(), 1u);
  EXPECT_EQ(allocs[0].args[0], 16384u);
}
