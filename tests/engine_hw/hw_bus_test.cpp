// Registers, FPGA classes, pins and processor-driven bus cycles.
#include <cstring>

#include "tests/engine_hw/hw_rig.h"

using namespace hwtest;
using sim::map::kNandCtrl;

namespace {

// One FPGA version and revision with the expected outcome of Initialize. The four flags are
// compared with SpeedUpInstalled, HasBitErrRecords, IsRGFPGA and IsRGSupported, in that order, and
// only for accepted rows.
struct FpgaCase {
  uint16_t version;
  uint8_t revision;
  uint32_t error;  // 0: accepted
  const char* errorText;
  // Rejected FPGAs have a line here too, because the class is posted before the error is raised.
  const char* logLine;  // posted classification line (null: none)
  bool accelerated, records, rushgate, rgSupported;
};

// Several rows sit on both sides of a limit: versions 0x7 and 0x8, revisions 2 and 3 of 0xF110,
// and revisions 1 and 2 of 0xF112. Version 0x2000 belongs to no named class. It is accepted
// without a classification line and gets no extra features.
const FpgaCase kFpgaCases[] = {
    {0x0007, 0, 553, "wrong FPGA version",
     "I expect to see a standard FPGA version 8 or higher, but this is version 0x7\n", false, false, false, false},
    {0x0008, 0, 0, nullptr, "Using standard FPGA (0x8)\n", false, false, false, false},
    {0x0FFF, 9, 0, nullptr, "Using standard FPGA (0xFFF)\n", false, false, false, false},
    {0xF019, 0, 0, nullptr, "Using Nandx16 TSOP FPGA (0xF019)\n", false, false, false, false},
    {0xF110, 2, 32, "obsolete FPGA revision 0x2", "Using Nand accelerated FPGA (0xF110; revision 2)\n", false, false,
     false, false},
    {0xF110, 3, 0, nullptr, "Using Nand accelerated FPGA (0xF110; revision 3)\n", true, false, false, false},
    {0xF111, 6, 0, nullptr, "Using Nand accelerated FPGA (0xF111; revision 6)\n", true, false, false, false},
    {0xF116, 0, 0, nullptr, "Using Nand accelerated FPGA (0xF116; revision 0)\n", true, true, false, false},
    {0xF112, 1, 32, "obsolete FPGA revision 0x1", "Using Nand-RG FPGA (0xF112; revision 1)\n", true, false, true,
     false},
    {0xF112, 2, 0, nullptr, "Using Nand-RG FPGA (0xF112; revision 2)\n", true, false, true, true},
    {0xF117, 1, 0, nullptr, "Using Nand-RG FPGA (0xF117; revision 1)\n", true, true, true, true},
    {0x2000, 7, 0, nullptr, nullptr, false, false, false, false},
};

}  // namespace

TEST(HwInit, ClassifiesEveryFpgaClass) {
  for (const FpgaCase& c : kFpgaCases) {
    SCOPED_TRACE(testing::Message() << std::hex << "version 0x" << c.version << " rev " << int(c.revision));
    // A new rig for every row, so log, heap counts and flags start afresh.
    HwRig r(Fpga(c.version, c.revision));
    if (c.error) {
      ExpectHostError([&] { r.Init(); }, c.error, c.errorText);
    } else {
      EXPECT_EQ(r.Init(), 0);
    }
    char first[80];
    // The version line has to come first in the event log and appear in the debug output, whether
    // or not the FPGA is accepted.
    std::snprintf(first, sizeof first, "FPGA version (0x%X; revision %d)\n", c.version, c.revision);
    const auto log = r.Host().EventLog();
    // Fatal, since the entry is indexed on the next line.
    ASSERT_GE(log.size(), 1u);
    EXPECT_EQ(log[0], first);
    EXPECT_NE(sim::kernel::DebugOutput().find(first), std::string::npos);
    if (c.logLine) {
      ASSERT_GE(log.size(), 2u);
      EXPECT_EQ(log[1], c.logLine);
    } else {
      EXPECT_EQ(log.size(), 1u);
    }
    // The version is kept even when Initialize has refused the FPGA, which is why this check comes
    // before the rejected rows are left.
    EXPECT_EQ(r.hw->FPGAVersionGet(), c.version);
    if (c.error) continue;
    EXPECT_EQ(r.hw->SpeedUpInstalled(), c.accelerated);
    EXPECT_EQ(r.hw->HasBitErrRecords(), c.records);
    EXPECT_EQ(r.hw->IsRGFPGA(), c.rushgate);
    EXPECT_EQ(r.hw->IsRGSupported(), c.rgSupported);
    // Streamed FPGAs report their revision as the stream revision.
    EXPECT_EQ(r.hw->FPGARevisionGet(), c.rushgate ? 0 : c.revision);
    // Exactly one of the two revision getters carries the value: 0xF117 revision 1 gives 0 from
    // FPGARevisionGet and 1 here, while 0xF116 does the reverse.
    EXPECT_EQ(r.hw->RGRevisionGet(), c.rushgate ? c.revision : 0);
    const uint32_t base = sim::map::kFpgaBase;
    // The block RAM windows lie at other offsets in the streamed FPGAs, so code has to use these
    // members and not a fixed address.
    EXPECT_EQ(r.hw->m_FPGA_BRAM_p, base + (c.rushgate ? 0x18000u : 0x10000u));
    EXPECT_EQ(r.hw->m_FPGA_BRAM3_p, base + (c.rushgate ? 0x1A400u : 0x14000u));
    // The accelerated classes ran both self tests and returned their buffer.
    EXPECT_EQ(r.Host().CallCount("MemAlloc"), c.accelerated ? 1u : 0u);
    EXPECT_EQ(r.Host().MemLiveCount(), 0u);
    EXPECT_EQ(r.rig.Faults(), "");
  }
}

TEST(HwInit, WithoutApiTouchesNoHardware) {
  HwRig r;
  // Setting up the rig may access registers itself, so counting starts only now.
  r.Board().CountersClear();
  EXPECT_EQ(r.hw->Initialize(nullptr, true), 1);
  EXPECT_EQ(r.Board().Counters().regReads + r.Board().Counters().regWrites, 0u);
  EXPECT_FALSE(r.hw->SpeedUpInstalled());
  // No register was read, so 12 cannot come from the simulated board.
  EXPECT_EQ(r.hw->FPGAVersionGet(), 12);
}

TEST(HwInit, RestoresSavedWaitStatesAndLivesInTheAlignedHeap) {
  // Counts are compared with this starting value, so the test does not need an empty heap.
  const int liveBefore = LM_Phapi::pPSCurPtrNum;
  {
    HwRig r(RigConfig::FpgaStandard());
    EXPECT_EQ(LM_Phapi::pPSCurPtrNum, liveBefore + 1);
    const uint8_t* p = reinterpret_cast<const uint8_t*>(r.hw);
    // Shows that the object lies inside the static heap buffer and was not allocated with plain
    // new.
    EXPECT_TRUE(p >= LM_Phapi::PsHeapBuff && p < LM_Phapi::PsHeapBuff + LM_Phapi::PS_HEAP_SIZE);
    // Set before Init, which must put the saved wait states back into the FPGA.
    theLM_Phapi.SetFPGAAccessWS(11);
    ASSERT_EQ(r.Init(), 0);
    EXPECT_EQ(r.Board().FpgaWaitStates(), int(theLM_Phapi.m_savedWS));
    r.LegacyPins();
    EXPECT_EQ(platform::BusRead16(sim::map::kAddrCfg) & 0x110, 0x110) << "legacy mode and legacy pins";
  }
  // Deletion restored the defaults and released the heap block.
  EXPECT_EQ(LM_Phapi::pPSCurPtrNum, liveBefore);
}

TEST(HwInit, DeletionRestoresHardwareDefaults) {
  HwRig r(Fpga(0xF116, 5));
  ASSERT_EQ(r.Init(), 0);
  r.LegacyPins();
  // Switch mask, pins and address configuration get non-default values first, so the zeros below
  // are the work of the deletion.
  r.hw->SM_SetSwitchMask(2, 1);
  NANDHardwareAPI::DeleteObj(r.hw);
  // HwRig deletes its object when it goes out of scope, as the test above relies on. Clearing the
  // pointer prevents a second deletion.
  r.hw = nullptr;
  EXPECT_EQ(r.Board().Peek(sim::map::kAddrCfg) & 0x110, 0u);
  for (unsigned i = 0; i < 3; ++i) EXPECT_EQ(r.Board().Peek(sim::map::SmSwitchMask(i)), 0u);
  EXPECT_EQ(r.Board().Peek(sim::map::kSmCtrl), 0u);
  auto timing = r.Host().Calls("BusTimingSet");
  // Exactly one timing call, with 0 as its first argument, belongs to the whole sequence including
  // the deletion.
  ASSERT_EQ(timing.size(), 1u);
  EXPECT_EQ(timing[0].args[0], 0u);
}

TEST(HwInit, PerSectorSettings) {
  {
    HwRig r(Fpga(0xF110, 4));  // no bit-error records
    r.Host().SettingSet("Error bits allowed per sector", 2);
    ExpectHostError([&] { r.Init(); }, 553,
                    "!!!!!System or FPGA or 16bits can't support Error Bits for Sector, DISABLED IT!!!!!\n");
    // The error also switches the feature off, so a host that goes on after the message does not
    // count errors per sector.
    EXPECT_EQ(r.hw->ErrBitsAllowedPerSectorGet(), 0);
  }
  {
    HwRig r(Fpga(0xF116, 1));
    r.Host().SettingSet("Error bits allowed per sector", 2);
    // Structure 3 is accepted further down and 4 is refused, and it is looked at here only because
    // the allowance is not zero.
    r.Host().SettingSet("sector structure for error bits", 4);
    ExpectHostError([&] { r.Init(); }, 553, "!Not supported option of 'sector structure for error bits' !\n");
  }
  {
    HwRig r(Fpga(0xF116, 1));
    r.Host().SettingSet("sector structure for error bits", 9);  // not checked while the allowance is off
    EXPECT_EQ(r.Init(), 0);
    EXPECT_NE(sim::kernel::DebugOutput().find("Error Bits Checking for Sector Disabled\n"), std::string::npos);
  }
  {
    HwRig r(Fpga(0xF117, 1));
    r.Host().SettingSet("Error bits allowed per sector", 300);  // saturates, never wraps to "off"
    r.Host().SettingSet("sector structure for error bits", 3);
    EXPECT_EQ(r.Init(), 0);
    // The allowance stops at 255. Keeping only the low eight bits of 300 would have given 44.
    EXPECT_EQ(r.hw->ErrBitsAllowedPerSectorGet(), 255);
    EXPECT_EQ(r.hw->SectorStructureGet(), 3);
    EXPECT_NE(sim::kernel::DebugOutput().find(
                  "Sector Structre for Error Bits:  AutoSize (512B of main area + num of spare area)\n"),
              std::string::npos);
  }
}

// ---------------------------------------------------------------------------
// Pins

TEST(HwPins, LegacyWiring) {
  HwRig r(RigConfig::FpgaStandard());
  ASSERT_EQ(r.Init(), 0);
  r.LegacyPins();
  EXPECT_EQ(r.hw->m_CLEbit, 0x10u);
  EXPECT_EQ(r.hw->m_ALEbit, 0x20u);
  EXPECT_EQ(r.hw->m_StrobeSwitchMask, 0xF0u);
  EXPECT_EQ(r.Board().Peek(sim::map::kOscCtrl) & 0xFF, 0x3Fu);
  auto group = r.Host().Calls("PinGroupSet");
  // The legacy pins are handed to the host as one group in a single call, so no pin is configured
  // on its own.
  ASSERT_EQ(group.size(), 1u);
  EXPECT_EQ(group[0].args, (std::vector<uint64_t>{16, 166, 167, 165, 164}));
  EXPECT_EQ(r.Host().CallCount("PinConfigSet"), 0u);

  // CE low reaches only the active sockets; high deselects all four.
  r.Board().ActiveMaskSet(0x5);
  r.hw->PinSet(kPinCE, PIN_LEVEL_HIGH);
  EXPECT_EQ(r.Board().Peek(kNandCtrl) & 0xF, 0xFu);
  r.hw->PinSet(kPinCE, PIN_LEVEL_LOW);
  EXPECT_EQ(r.Board().Peek(kNandCtrl) & 0xF, 0xAu);
  // A level that is neither low nor high is refused before it can reach the CE bits.
  ExpectHostError([&] { r.hw->PinSet(kPinCE, static_cast<PIN_LEVEL_E>(2)); }, 553, "");
  // Other pins go to the host.
  r.hw->PinSet(static_cast<PIN_NAME_E>(12), PIN_LEVEL_HIGH);
  auto levels = r.Host().Calls("PinLevelSet");
  ASSERT_EQ(levels.size(), 1u);
  EXPECT_EQ(levels[0].args, (std::vector<uint64_t>{12, 1, 0, 0}));

  r.hw->SetCLE(true);
  EXPECT_EQ(r.Board().Peek(kNandCtrl) & 0x30, 0x10u);
  r.hw->SetCLE(false);
  // CLE was dropped on the line before, so the masked register shows ALE alone as 0x20.
  r.hw->SetALE(true);
  EXPECT_EQ(r.Board().Peek(kNandCtrl) & 0x30, 0x20u);
  r.hw->SetALE(false);
  EXPECT_EQ(r.Board().Peek(kNandCtrl) & 0x30, 0u);

  // ALE and CLE are swapped against the order InitPins expects, and the legacy wiring accepts no
  // other assignment than its own.
  ExpectHostError([&] { r.hw->InitPins(kPinCE, PIN_WE, PIN_OE, PIN_CLE, PIN_ALE); }, 32, "");
  EXPECT_EQ(r.rig.Faults(), "");
}

TEST(HwPins, OtherWiringOnAnAcceleratedFpga) {
  HwRig r(Fpga(0xF116, 5));
  // The false argument selects wiring other than the legacy one. The pins then have to be given
  // one by one through InitPins.
  ASSERT_EQ(r.Init(false), 0);
  r.hw->InitPins(kPinCE, static_cast<PIN_NAME_E>(186), static_cast<PIN_NAME_E>(187), static_cast<PIN_NAME_E>(188),
                 static_cast<PIN_NAME_E>(189));
  EXPECT_EQ(r.Board().Peek(sim::map::kStrobeRoute), 0x400000u | 0x2000000u | 0xC000000u);
  EXPECT_EQ(r.Board().Peek(sim::map::kOscFreq) & 0xFFFF, 0x900u);
  // Pins from 160 upward map to bit (pin - 160): ALE on 188 gives bit 28 and CLE on 189 gives bit
  // 29.
  EXPECT_EQ(r.hw->m_ALEbit, 0x10000000u);
  EXPECT_EQ(r.hw->m_CLEbit, 0x20000000u);
  // All four strobes are in the mask. WE on 186 and OE on 187 add bits 26 and 27 by the same rule.
  EXPECT_EQ(r.hw->m_StrobeSwitchMask, 0x8000000u | 0x4000000u | 0x10000000u | 0x20000000u);
  EXPECT_EQ(r.hw->m_StrobeSelect, 0u);
  const auto cfg = r.Host().Calls("PinConfigSet");
  ASSERT_EQ(cfg.size(), 5u);
  // Pin numbers come first in each entry, and 8 is the CE pin. The comparison goes entry by entry,
  // so the order of the calls is fixed too: ALE, CLE, CE, WE, OE.
  const std::vector<std::vector<uint64_t>> want = {{188, 1, 0}, {189, 1, 0}, {8, 1, 1}, {186, 4, 1}, {187, 4, 1}};
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(cfg[i].args, want[i]) << i;
  r.hw->SetCLE(true);
  EXPECT_EQ(r.Board().Peek(kNandCtrl) & 0x20000000u, 0x20000000u);
  r.hw->SetCLE(false);

  // Strobe select lines and the accelerated ALE/CLE bits.
  r.hw->InitPins(kPinCE, static_cast<PIN_NAME_E>(10), static_cast<PIN_NAME_E>(5), static_cast<PIN_NAME_E>(178),
                 static_cast<PIN_NAME_E>(177));
  EXPECT_EQ(r.hw->m_StrobeSelect, 3u);
  EXPECT_EQ(r.hw->m_ALEbit, 0x40000u);
  EXPECT_EQ(r.hw->m_CLEbit, 0x20000u);
  EXPECT_EQ(r.hw->m_StrobeSwitchMask, 0x60000u);
  EXPECT_EQ(r.Board().Peek(sim::map::kStrobeRoute), 0u);
}

TEST(HwPins, OtherWiringOnAStandardFpgaUsesPinBits) {
  HwRig r(RigConfig::FpgaStandard());
  ASSERT_EQ(r.Init(false), 0);
  r.hw->InitPins(kPinCE, static_cast<PIN_NAME_E>(6), static_cast<PIN_NAME_E>(9), static_cast<PIN_NAME_E>(170),
                 static_cast<PIN_NAME_E>(191));
  EXPECT_EQ(r.hw->m_ALEbit, 1u << 10);
  // Pin 191 is the highest one with a bit of its own, 191 - 160 = 31. ALE on 170 gives bit 10 in
  // the same way.
  EXPECT_EQ(r.hw->m_CLEbit, 1u << 31);
  EXPECT_EQ(r.hw->m_StrobeSelect, 3u);
  EXPECT_EQ(r.rig.Faults(), "") << "no FPGA-block register touched on a standard FPGA";
  // Pins just outside 160 to 191 give 0, while 160 itself gives bit 0, so a result of 0 means that
  // the pin has no bit.
  EXPECT_EQ(GetAdxRegValue(static_cast<PIN_NAME_E>(159)), 0u);
  EXPECT_EQ(GetAdxRegValue(static_cast<PIN_NAME_E>(160)), 1u);
  EXPECT_EQ(GetAdxRegValue(static_cast<PIN_NAME_E>(192)), 0u);
}

TEST(HwPins, UnsupportedPinsAreRejected) {
  struct Case {
    bool accelerated;
    uint32_t we, oe, ale, cle;
    const char* text;
  };
  // The first four rows mix legacy pins into other wiring on an accelerated FPGA. The last two
  // show the standard class, where pin 165 passes as ALE because it has a bit, while 150 and 100
  // lie below 160 and are refused.
  const Case cases[] = {
      {true, 186, 167, 188, 189, "unsupported setting for OE pin"},
      {true, 166, 187, 188, 189, "unsupported setting for WE pin"},
      {true, 186, 187, 165, 189, "unsupported setting for ALE pin"},
      {true, 186, 187, 188, 164, "unsupported setting for CLE pin"},
      {false, 186, 187, 150, 164, "unsupported setting for ALE pin"},
      {false, 186, 187, 165, 100, "unsupported setting for CLE pin"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // A new rig for each case, because the error leaves the pins half configured.
    HwRig r(c.accelerated ? Fpga(0xF116, 1) : RigConfig::FpgaStandard());
    ASSERT_EQ(r.Init(false), 0);
    ExpectHostError(
        [&] {
          r.hw->InitPins(kPinCE, static_cast<PIN_NAME_E>(c.we), static_cast<PIN_NAME_E>(c.oe),
                         static_cast<PIN_NAME_E>(c.ale), static_cast<PIN_NAME_E>(c.cle));
        },
        33, c.text);
  }
}

TEST(HwPins, DutSpecificExtPins) {
  {
    // Revision 4 lacks the extended pins and revision 5 has them. Both calls must refuse here
    // instead of writing to a register the FPGA does not serve.
    HwRig r(Fpga(0xF116, 4));
    ASSERT_EQ(r.Init(), 0);
    EXPECT_FALSE(r.hw->IsDUTSpecificCESupported());
    ExpectHostError([&] { r.hw->ExtPinSet(static_cast<PIN_NAME_E>(225), PIN_LEVEL_HIGH, 1); }, 32,
                    "assert failed: IsDUTSpecificCESupported()==true");
    ExpectHostError([&] { r.hw->ExtPinEnable(true); }, 32, "assert failed: IsDUTSpecificCESupported()==true");
  }
  HwRig r(Fpga(0xF116, 5));
  ASSERT_EQ(r.Init(), 0);
  ASSERT_TRUE(r.hw->IsDUTSpecificCESupported());
  const uint32_t ext = sim::map::kExtPin;
  // Each pin owns a group of four bits, one per socket, and the mask is shifted into it. Pin 226
  // starts at bit 4, so 0x5 gives 0x50. Pin 26 starts at bit 20 and pin 8 at bit 16, which adds
  // 0xF00000 and 0x20000.
  r.hw->ExtPinSet(static_cast<PIN_NAME_E>(226), PIN_LEVEL_HIGH, 0x5);
  r.hw->ExtPinSet(static_cast<PIN_NAME_E>(26), PIN_LEVEL_HIGH, 0xF);
  r.hw->ExtPinSet(static_cast<PIN_NAME_E>(8), PIN_LEVEL_HIGH, 0x2);
  EXPECT_EQ(r.Board().Peek(ext), 0xF20050u);
  // A low level clears only the sockets in the mask: 0x50 loses bit 4 and becomes 0x40, and the
  // other groups keep their bits.
  r.hw->ExtPinSet(static_cast<PIN_NAME_E>(226), PIN_LEVEL_LOW, 0x1);
  EXPECT_EQ(r.Board().Peek(ext), 0xF20040u);
  ExpectHostError([&] { r.hw->ExtPinSet(static_cast<PIN_NAME_E>(229), PIN_LEVEL_HIGH, 1); }, 39, "");
  ExpectHostError([&] { r.hw->ExtPinSet(static_cast<PIN_NAME_E>(225), static_cast<PIN_LEVEL_E>(3), 1); }, 39, "");

  // A known mode value, so that the checks below show only bit 0x4000 changing and the other bits
  // surviving.
  platform::BusWrite16(sim::map::kMode, 0x8008);
  r.hw->ExtPinEnable(true);
  // Enabling does not keep the levels set before. It loads a fixed pattern with the lowest and the
  // highest group high and the rest low.
  EXPECT_EQ(r.Board().Peek(ext), 0xF0000Fu);
  EXPECT_EQ(r.Board().Peek(sim::map::kMode), 0xC008u);
  r.hw->ExtPinEnable(false);
  EXPECT_EQ(r.Board().Peek(sim::map::kMode), 0x8008u);
}

// ---------------------------------------------------------------------------
// Bus cycles

TEST(HwBus, GangProgramGivesEachSocketItsOwnAddress) {
  HwRig r(RigConfig::FpgaStandard());
  ASSERT_EQ(r.Init(), 0);
  r.LegacyPins();
  r.PowerUp();
  // Has to come before CE goes low, since CE low reaches only the sockets active at that moment.
  // 0xD leaves out bit 1.
  r.Board().ActiveMaskSet(0xD);  // socket 3 (DUT 1) switched off
  r.hw->PinSet(kPinCE, PIN_LEVEL_LOW);
  // One row per socket, indexed by DUT. A row is block * 64 + page, so block 10, page 1 is row
  // 641. The entry of DUT 1 must have no effect.
  const uint32_t rows[4] = {Row(10, 1), Row(13, 2), Row(4095, 63), Row(0x155, 4)};
  const auto page = PageData(1);
  // Page program sequence: command 0x80, address, data, and 0x10 to start it. The parts are busy
  // afterwards, so nothing can be checked before the wait returns.
  r.hw->CmdWrite(0x80);
  r.Address(rows);
  r.hw->DataWriteBuff8(page.data(), static_cast<uint32_t>(page.size()));
  r.hw->CmdWrite(0x10);
  ASSERT_TRUE(r.WaitReady());
  for (unsigned dut = 0; dut < 4; ++dut) {
    SCOPED_TRACE(dut);
    if (dut == 1) {
      // The switched-off socket must not have stored the page anywhere, not only not at its own
      // row.
      EXPECT_EQ(r.Nand(dut).StoredPages(), 0u);
      continue;
    }
    ASSERT_EQ(r.Nand(dut).StoredPages(), 1u);
    EXPECT_EQ(r.Nand(dut).RawPage(rows[dut] / 64, rows[dut] % 64), page);
  }
  EXPECT_EQ(r.rig.Faults(), "");
}

TEST(HwBus, DataWritesKeepBufferOrderWhateverTheAlignment) {
  struct Case {
    size_t offset, len;
  };
  // Pairs of start offset and length that cover odd starts, lengths that are no multiple of four,
  // a single byte, no data at all and a full page.
  const Case cases[] = {{0, 6}, {0, 8}, {1, 7}, {2, 12}, {3, 1}, {0, 0}, {4, 2112}};
  HwRig r(RigConfig::FpgaStandard());
  ASSERT_EQ(r.Init(), 0);
  r.LegacyPins();
  r.PowerUp();
  // Aligned to four bytes, so the offset of a case is the real misalignment. The 2120 bytes leave
  // room for a full page starting at offset 4.
  alignas(4) uint8_t buf[2120];
  const auto src = PageData(7, sizeof buf);
  std::memcpy(buf, src.data(), sizeof buf);
  // Every case programs a block of its own, because programming cannot turn zeros back into ones
  // without an erase.
  uint32_t block = 100;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "offset " << c.offset << " len " << c.len);
    const uint32_t rows[4] = {Row(block, 0), Row(block, 0), Row(block, 0), Row(block, 0)};
    r.hw->CmdWrite(0x80);
    r.Address(rows);
    r.hw->DataWriteBuff8(buf + c.offset, static_cast<uint32_t>(c.len));
    r.hw->CmdWrite(0x10);
    ASSERT_TRUE(r.WaitReady());
    // Bytes that were not sent stay erased at 0xFF. For the case of length 0 the whole page has to
    // read that way.
    std::vector<uint8_t> want(sim::SimNand::kPageBytes, 0xFF);
    std::memcpy(want.data(), buf + c.offset, c.len);
    for (unsigned dut = 0; dut < 4; ++dut) EXPECT_EQ(r.Nand(dut).RawPage(block, 0), want) << dut;
    ++block;
  }

  // Per-socket data cycles.
  const uint32_t rows[4] = {Row(200, 0), Row(201, 0), Row(202, 0), Row(203, 0)};
  r.hw->CmdWrite(0x80);
  r.Address(rows);
  // The first set is the data of column 0 and the second that of column 1, with one value for each
  // socket. Socket 2 stores 0x33 and then 0xC3.
  const uint16_t a[4] = {0x11, 0x22, 0x33, 0x44}, b[4] = {0xA1, 0xB2, 0xC3, 0xD4};
  r.hw->DataWriteSet(a);
  r.hw->DataWriteSet(b);
  r.hw->CmdWrite(0x10);
  ASSERT_TRUE(r.WaitReady());
  for (unsigned dut = 0; dut < 4; ++dut) {
    const auto got = r.Nand(dut).RawPage(200 + dut, 0);
    EXPECT_EQ(got[0], a[dut]);
    EXPECT_EQ(got[1], b[dut]);
    // Two data cycles were given, so the third byte is still erased.
    EXPECT_EQ(got[2], 0xFF);
  }
  EXPECT_EQ(r.Board().Peek(sim::map::DutWData(2)), 0u) << "write registers cleared after the cycle";
  EXPECT_EQ(r.rig.Faults(), "");
}

TEST(HwBus, GangCompareMaskAndBitErrorAllowance) {
  HwRig r(RigConfig::FpgaStandard());
  ASSERT_EQ(r.Init(), 0);
  r.LegacyPins();
  r.PowerUp();
  const auto page = PageData(3);
  for (unsigned dut = 0; dut < 4; ++dut) r.Nand(dut).RawWrite(5, 0, page.data());
  // DUT 1: 3 bits in byte 5, then one more in byte 100; DUT 3: one bit in byte 7.
  r.Nand(1).ReadFlipInject(5, 0, {40, 42, 47, 800});
  r.Nand(3).ReadFlipInject(5, 0, {58});
  const uint32_t rows[4] = {Row(5, 0), Row(5, 0), Row(5, 0), Row(5, 0)};
  const uint32_t n = static_cast<uint32_t>(page.size());

  // Comparing reads the page out of the parts, so it has to be read again before each compare.
  r.ReadPage(rows);
  // Without an allowance a single wrong bit fails the socket: bits 1 and 3 give 0xA.
  EXPECT_EQ(r.hw->DataCompareBuff8(page.data(), n), 0xA);

  r.ReadPage(rows);
  uint32_t firstFail[4] = {0, 0, 0, 0};
  // Starts at -1 to show that sockets without errors get a written 0.
  int counts[4] = {-1, -1, -1, -1};
  // With two bits allowed, DUT 3 and its single error pass, while DUT 1 has three in byte 5 and
  // fails.
  EXPECT_EQ(r.hw->DataCompareBuff8(page.data(), n, 2, firstFail, counts), 0x2);
  // Position in the low bits and error count from bit 24 upward, here 0x03000005. The entry of a
  // socket that stays within the allowance is not written, as DUT 3 shows.
  EXPECT_EQ(firstFail[1], 5u | 3u << 24);
  EXPECT_EQ(firstFail[3], 0u);
  EXPECT_EQ(counts[0], 0);
  EXPECT_EQ(counts[1], 3) << "counting stops once over the allowance";
  EXPECT_EQ(counts[2], 0);
  EXPECT_EQ(counts[3], 1);

  // The 16-bit form counts the same way on 16-bit elements.
  r.ReadPage(rows);
  // Each byte is widened to a 16-bit element, so element 5 still matches byte 5 and the positions
  // agree with the 8-bit form.
  std::vector<uint16_t> words(page.begin(), page.end());
  uint32_t firstFail16[4] = {0, 0, 0, 0};
  EXPECT_EQ(r.hw->DataCompareBuff16(words.data(), n, 0, firstFail16), 0xA);
  EXPECT_EQ(firstFail16[1], 5u | 3u << 24);
  EXPECT_EQ(firstFail16[3], 7u | 1u << 24);

  // Per-socket compare: each socket against its own expected value.
  r.ReadPage(rows);
  uint16_t expect[4];
  // The injected errors start at byte 5, so bytes 0 and 1 are the same in all four sockets.
  for (unsigned i = 0; i < 4; ++i) expect[i] = page[0];
  EXPECT_EQ(r.hw->DataCompareSet(expect), 0);
  for (unsigned i = 0; i < 4; ++i) expect[i] = page[1];  // the next read strobe gives byte 1
  // Only the expected value of DUT 2 is altered, and only its bit 1 << 2 = 0x4 may appear in the
  // result.
  expect[2] ^= 0x10;
  EXPECT_EQ(r.hw->DataCompareSet(expect), 0x4);
  EXPECT_EQ(r.Board().Peek(sim::map::kAddrCfg) & 0x8, 0u);
  EXPECT_EQ(r.rig.Faults(), "");
}

TEST(HwBus, SetDataPinsDrivesOnlyTheBus) {
  HwRig r(RigConfig::FpgaStandard());
  ASSERT_EQ(r.Init(), 0);
  r.LegacyPins();
  r.PowerUp();
  // Leaves the power-up cycles out, so the counters show the two SetDataPins calls alone.
  r.Board().CountersClear();
  r.hw->SetDataPins(0x5A, true);
  r.hw->SetDataPins(0, false);
  EXPECT_EQ(r.Board().Counters().busOnlyWrites, 2u);
  // The value appears on the data lines without a write strobe, so the parts must not take it as
  // input.
  EXPECT_EQ(r.Board().Counters().dataInCycles, 0u);
  EXPECT_EQ(r.Board().Peek(sim::map::kOscCtrl) & 0x40, 0u);
  EXPECT_EQ(r.Board().Peek(kNandCtrl) & 0x40, 0x40u);
}
