// Host-service layer: registration and initialisation against the board,
// wait states, DUT mask and fail status, host errors, the aligned heap and
// event-log splitting.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "frame/LM_Phapi.h"
#include "frame_test_util.h"
#include "platform/bus.h"
#include "sim/board/SimBoard.h"
#include "sim/host/SimHost.h"
#include "sim/kernel/SimKernel.h"

using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

// Read during dynamic initialisation of this unit: the layer's state must
// already hold its load-time values, whatever the link order.
const uint32_t kSavedWSAtStaticInit = theLM_Phapi.m_savedWS;
const int kHeapBlocksAtStaticInit = LM_Phapi::pPSCurPtrNum;

// The wait-state field is bits 4 to 7 of an option register, so it holds 0 to 15 and a count goes
// in shifted left by 4: 5 wait states read as 0x50.
constexpr uint32_t kOrWsField = 0xF0;

// theLM_Phapi and the LM_Phapi statics outlive a test, so the fixture resets them on both sides of
// it and each test sets up the bank, host and registration it needs. Nothing is registered here,
// because several tests depend on starting without a host.
class LmPhapiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    frametest::ResetFrameServices();
    // Some tests compare the whole debug output, so text left by an earlier test would fail them.
    sim::kernel::DebugClear();
  }
  // Runs while the members still exist; the layer may hold a pointer to `host`, which is destroyed
  // soon after.
  void TearDown() override { frametest::ResetFrameServices(); }

  // Places the FPGA on `bank` with `ws` wait states in its option register.
  void MapFpga(int bank, uint32_t ws) {
    // Called for a negative bank too, which leaves the FPGA without a chip select; there is then
    // no option register to fill in.
    board.FpgaBankSet(bank);
    if (bank >= 0) {
      const uint32_t orAddr = sim::map::OR(static_cast<unsigned>(bank));
      // The read-modify-write keeps the register's other bits. `ws` is not masked, so it must stay
      // within 0 to 15: 16 would land in bit 8, outside the field.
      platform::BusWrite32(orAddr, (platform::BusRead32(orAddr) & ~kOrWsField) | (ws << 4));
    }
  }
  uint32_t OrValue(unsigned bank) { return platform::BusRead32(sim::map::OR(bank)); }

  sim::SimBoard board;
  // Built from `board`, so it is declared after it and destroyed before it.
  sim::SimBoard::Scoped scope{board};
  testsupport::StrictHost host;
};

// Both constants were copied before main, so the reset in SetUp cannot have supplied the 8 and the
// 0.
TEST_F(LmPhapiTest, StateIsValidBeforeAnyDynamicInitialiser) {
  EXPECT_EQ(kSavedWSAtStaticInit, 8u);
  EXPECT_EQ(kHeapBlocksAtStaticInit, 0);
}

TEST_F(LmPhapiTest, FirstRegistrationInitialisesFromHostAndBoard) {
  MapFpga(3, 5);
  host.SettingSet("Debug Messages in Eventlog", 1);
  // A planted failure: unless initialisation clears the table, the loop below finds PROGRAM and 7
  // in entry 2.
  theLM_Phapi.m_sktFail[2] = SocketFailStatus{AlgorithmTypes::PROGRAM, 7};

  theLM_Phapi.LMRegisterAPI(&host);

  EXPECT_EQ(LM_Phapi::m_flashapi_p, &host);
  EXPECT_EQ(LM_Phapi::m_initialized, 1);
  EXPECT_EQ(theLM_Phapi.m_csKind, LM_Phapi::CS_KIND_BANK3);
  EXPECT_EQ(theLM_Phapi.m_savedWS, 5u);
  EXPECT_EQ(theLM_Phapi.m_bDebugToEvtLog, 1);
  EXPECT_EQ(theLM_Phapi.m_pDutCtrlReg, sim::map::kDutCtrl);
  EXPECT_EQ(theLM_Phapi.m_pScopeReg, sim::map::kScope);
  EXPECT_EQ(theLM_Phapi.m_pAddrCfgReg, sim::map::kAddrCfg);
  EXPECT_EQ(theLM_Phapi.m_gangSktBase, sim::map::kGangPort);
  EXPECT_EQ(theLM_Phapi.m_statusCmpMaskReg, sim::map::kCompareMask);
  for (const SocketFailStatus& s : theLM_Phapi.m_sktFail) {
    EXPECT_EQ(s.op, AlgorithmTypes::NO_OP);
    EXPECT_EQ(s.address, 0u);
  }
  std::vector<uint64_t> regs;
  // The first argument of each call is collected in call order, so a register read that is added,
  // dropped or moved during initialisation fails the comparison.
  for (const auto& c : host.Calls("HWRegGet")) regs.push_back(c.args.at(0));
  EXPECT_THAT(regs, ElementsAre(6, 5, 26, 12, 8, 21));
}

// A null registration must not use up the initialisation, which still has to run for the first
// real host. A later host replaces the pointer but triggers no register reads, neither on itself
// nor on the host before it.
TEST_F(LmPhapiTest, NullAndSecondRegistrationsDoNotInitialiseAgain) {
  MapFpga(3, 5);
  theLM_Phapi.LMRegisterAPI(nullptr);
  EXPECT_EQ(LM_Phapi::m_flashapi_p, nullptr);
  EXPECT_EQ(LM_Phapi::m_initialized, 0);

  theLM_Phapi.LMRegisterAPI(&host);
  const size_t regCalls = host.CallCount("HWRegGet");
  testsupport::StrictHost second;
  theLM_Phapi.LMRegisterAPI(&second);
  EXPECT_EQ(LM_Phapi::m_flashapi_p, &second);
  EXPECT_EQ(host.CallCount("HWRegGet"), regCalls);
  EXPECT_EQ(second.CallCount("HWRegGet"), 0u);
}

TEST_F(LmPhapiTest, ChipSelectOnBankZero) {
  MapFpga(0, 11);
  // 11 differs from the load-time value of 8, so the match below shows that the count came from
  // bank 0's option register.
  theLM_Phapi.LMRegisterAPI(&host);
  EXPECT_EQ(theLM_Phapi.m_csKind, LM_Phapi::CS_KIND_BANK0);
  EXPECT_EQ(theLM_Phapi.m_savedWS, 11u);
}

// The strict host raises by throwing, so the error leaves LMRegisterAPI itself. The layer must not
// be marked initialised by then, or a later registration would skip the setup.
TEST_F(LmPhapiTest, NoChipSelectRaises37AndStaysUninitialised) {
  MapFpga(-1, 0);
  try {
    theLM_Phapi.LMRegisterAPI(&host);
    FAIL() << "no host error";
  } catch (const sim::HostError& e) {
    EXPECT_EQ(e.code, 37u);
    EXPECT_EQ(e.text, "unable to determine Controller Board type");
    EXPECT_EQ(e.file, "..\\LM_Phapi");
  }
  EXPECT_EQ(LM_Phapi::m_initialized, 0);
  EXPECT_EQ(theLM_Phapi.m_csKind, LM_Phapi::CS_KIND_NONE);
}

TEST_F(LmPhapiTest, DebugFlagKeepsItsValueWhenTheSettingIsAbsent) {
  MapFpga(3, 8);
  // Set before registration and with no such setting on the host, so a 1 afterwards means that
  // initialisation left the flag alone instead of writing a default.
  theLM_Phapi.m_bDebugToEvtLog = 1;
  theLM_Phapi.LMRegisterAPI(&host);
  EXPECT_EQ(theLM_Phapi.m_bDebugToEvtLog, 1);

  host.SettingSet("Debug Messages in Eventlog", 0);
  // Initialize is called directly because registering a second time would not read the settings
  // again.
  theLM_Phapi.Initialize();
  EXPECT_EQ(theLM_Phapi.m_bDebugToEvtLog, 0);
}

TEST_F(LmPhapiTest, InitializeCallbacksRunInOrderWithTheirDebugLine) {
  MapFpga(3, 8);
  // Static because the callbacks are lambdas without captures and can reach no ordinary local;
  // cleared because it keeps its contents if the test is repeated in one process.
  static std::vector<int> order;
  order.clear();
  LM_Phapi::InitializeCallBacks[0] = [] { order.push_back(0); };
  LM_Phapi::InitializeCallBacks[1] = [] { order.push_back(1); };
  // Table and count must be in place before registration, since that is when the callbacks run.
  LM_Phapi::nNumInitCB = 2;
  theLM_Phapi.LMRegisterAPI(&host);
  EXPECT_THAT(order, ElementsAre(0, 1));
  EXPECT_THAT(sim::kernel::DebugOutput(),
              HasSubstr("LM_Phapi: InitializeCallBack_0\nLM_Phapi: InitializeCallBack_1\n"));
}

TEST_F(LmPhapiTest, WaitStatesGoToTheFpgaBankOnly) {
  MapFpga(3, 6);
  theLM_Phapi.LMRegisterAPI(&host);
  // Everything but the wait-state field; comparing against it shows that each call below changes
  // those four bits and no others.
  const uint32_t otherBits = OrValue(3) & ~kOrWsField;

  theLM_Phapi.SetFPGAAccessWS(15);
  EXPECT_EQ(OrValue(3), otherBits | 0xF0u);
  theLM_Phapi.SetFPGAAccessWS(0);
  EXPECT_EQ(OrValue(3), otherBits);
  theLM_Phapi.SetFPGAAccessWS(-1);  // back to what initialisation found
  EXPECT_EQ(OrValue(3), otherBits | 0x60u);
  // Asks the board as well as the register, so the restored count is checked from the side of the
  // FPGA too.
  EXPECT_EQ(board.FpgaWaitStates(), 6);
}

TEST_F(LmPhapiTest, WaitStatesOnBankZero) {
  MapFpga(0, 2);
  theLM_Phapi.LMRegisterAPI(&host);
  theLM_Phapi.SetFPGAAccessWS(9);
  EXPECT_EQ(OrValue(0) & kOrWsField, 0x90u);
  EXPECT_EQ(board.FpgaWaitStates(), 9);
}

TEST_F(LmPhapiTest, WaitStatesOutOfRangeRaise39AndWriteNothing) {
  MapFpga(3, 6);
  // This host records an error and returns, so SetFPGAAccessWS carries on after raising. A
  // throwing host would cut the call short and hide a register write that follows the error.
  frametest::ReturningHost rhost;
  theLM_Phapi.LMRegisterAPI(&rhost);
  const uint32_t before = OrValue(3);
  // 16 is the first count too large for the field and -2 the first below the special -1. Shifted
  // by 4, 16 becomes 0x100, which would miss the field and set bit 8.
  for (int ws : {16, -2, 1000}) {
    rhost.raised.clear();
    theLM_Phapi.SetFPGAAccessWS(ws);
    ASSERT_EQ(rhost.raised.size(), 1u) << ws;
    EXPECT_EQ(rhost.raised[0].code, 39u);
    EXPECT_EQ(rhost.raised[0].text, "(null)");
    EXPECT_EQ(rhost.raised[0].file, "..\\LM_Phapi");
    EXPECT_EQ(OrValue(3), before) << ws;
  }
}

TEST_F(LmPhapiTest, WaitStatesWithoutChipSelectRaise37) {
  frametest::ReturningHost rhost;
  // Setting the pointer directly bypasses LMRegisterAPI, whose initialisation raises 37 as well
  // but with another text; the text checked below belongs to SetFPGAAccessWS.
  LM_Phapi::m_flashapi_p = &rhost;  // registered, kind still unknown
  theLM_Phapi.SetFPGAAccessWS(3);
  ASSERT_EQ(rhost.raised.size(), 1u);
  EXPECT_EQ(rhost.raised[0].code, 37u);
  EXPECT_EQ(rhost.raised[0].text, "unknown Controller Board type");
}

TEST_F(LmPhapiTest, Bank3PatchBitIsClearedWithADebugLine) {
  MapFpga(3, 6);
  theLM_Phapi.LMRegisterAPI(&host);
  // Set after registration, so it is the SetFPGAAccessWS call below that has to clear the bit,
  // along with writing the new count.
  platform::BusWrite32(sim::map::OR(3), OrValue(3) | 0x8000u);
  sim::kernel::DebugClear();

  theLM_Phapi.SetFPGAAccessWS(4);
  EXPECT_EQ(OrValue(3) & 0x8000u, 0u);
  EXPECT_EQ(OrValue(3) & kOrWsField, 0x40u);
  EXPECT_EQ(sim::kernel::DebugOutput(), "LM_Phapi::SetFPGAAccessWS: patching mem controller setup\n");
}

TEST_F(LmPhapiTest, ActiveMaskAndLegacyModeUseTheirRegisters) {
  MapFpga(3, 8);
  theLM_Phapi.LMRegisterAPI(&host);
  board.ActiveMaskSet(0xA);
  EXPECT_EQ(theLM_Phapi.ActiveDUTMaskGet(), 0xA);
  EXPECT_EQ(ActiveDUTMaskGet(), 0xA);

  // Legacy mode is the bit 0x10: 0x0102 becomes 0x0112 and returns to 0x0102, with the other set
  // bits untouched.
  platform::BusWrite16(sim::map::kAddrCfg, 0x0102);
  theLM_Phapi.SetNandLegacyMode(true);
  EXPECT_EQ(platform::BusRead16(sim::map::kAddrCfg), 0x0112);
  theLM_Phapi.SetNandLegacyMode(false);
  EXPECT_EQ(platform::BusRead16(sim::map::kAddrCfg), 0x0102);
}

TEST_F(LmPhapiTest, FailStatusFollowsTheDutMask) {
  theLM_Phapi.SocketFailStatusClear();
  // Mask 0x5 has bits 0 and 2 set, so entries 0 and 2 take the failure. The address needs more
  // than 32 bits; a narrower field would return 0x23456789.
  theLM_Phapi.SocketFailStatusSet(AlgorithmTypes::PROGRAM, 0x5, 0x123456789ull);
  EXPECT_EQ(theLM_Phapi.m_sktFail[0].op, AlgorithmTypes::PROGRAM);
  EXPECT_EQ(theLM_Phapi.m_sktFail[0].address, 0x123456789ull);
  EXPECT_EQ(theLM_Phapi.m_sktFail[1].op, AlgorithmTypes::NO_OP);
  EXPECT_EQ(theLM_Phapi.m_sktFail[2].op, AlgorithmTypes::PROGRAM);
  EXPECT_EQ(theLM_Phapi.m_sktFail[3].op, AlgorithmTypes::NO_OP);

  theLM_Phapi.SocketFailStatusSet(AlgorithmTypes::VERIFY, 0xF8, 1);  // bits above 3 name no DUT
  EXPECT_EQ(theLM_Phapi.m_sktFail[3].op, AlgorithmTypes::VERIFY);
  // Entry 0 is outside the second mask and keeps its earlier failure: setting a status does not
  // clear the other DUTs.
  EXPECT_EQ(theLM_Phapi.m_sktFail[0].op, AlgorithmTypes::PROGRAM);

  theLM_Phapi.SocketFailStatusClear();
  for (const SocketFailStatus& s : theLM_Phapi.m_sktFail) EXPECT_EQ(s.op, AlgorithmTypes::NO_OP);
}

// With no host registered, nothing is thrown and each call returns. The line number and file reach
// the output but the error code does not, and a null text drops the colon as well.
TEST_F(LmPhapiTest, ErrorsWithoutHostGoToTheDebugOutput) {
  theLM_Phapi.ExceptionThrow(552, 77, "..\\stdnand", "bad thing");
  theLM_Phapi.ExceptionThrow(32, 78, "..\\stdnand", nullptr);
  ExcErrorMsg(553, 79, "..\\BBMgr_Skip", "Missing parameter: x");
  EXPECT_EQ(sim::kernel::DebugOutput(),
            "Error at ..\\stdnand line 77: bad thing\n"
            "Error at ..\\stdnand line 78\n"
            "Error at ..\\BBMgr_Skip line 79: Missing parameter: x\n");
}

TEST_F(LmPhapiTest, ExcErrorMsgPassesItsArgumentsToTheHost) {
  MapFpga(3, 8);
  theLM_Phapi.LMRegisterAPI(&host);
  try {
    ExcErrorMsg(553, 412, "..\\BBMgr_Skip", "Missing parameter: x");
    FAIL() << "no host error";
  } catch (const sim::HostError& e) {
    EXPECT_EQ(e.code, 553u);
    EXPECT_EQ(e.line, 412);
    EXPECT_EQ(e.file, "..\\BBMgr_Skip");
    EXPECT_EQ(e.text, "Missing parameter: x");
  }
}

// ---- aligned heap ----

TEST_F(LmPhapiTest, HeapBlocksAreConsecutiveAlignedAndReleasedNewestFirst) {
  // 528 is a whole number of granules, so b follows a without padding.
  uint8_t* a = static_cast<uint8_t*>(theLM_Phapi.AlignedBufGet(528));
  uint8_t* b = static_cast<uint8_t*>(theLM_Phapi.AlignedBufGet(0));
  uint8_t* c = static_cast<uint8_t*>(theLM_Phapi.AlignedBufGet(3));
  EXPECT_EQ(a, LM_Phapi::PsHeapBuff);
  EXPECT_EQ(b, a + 528);
  EXPECT_EQ(c, b + LM_Phapi::PS_HEAP_GRAIN);  // a size of 0 takes one granule
  for (uint8_t* p : {a, b, c}) EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % alignof(std::max_align_t), 0u);

  theLM_Phapi.AlignedBufFree(a);  // releases the newest (c) whatever it is given
  // Getting c's address back proves that the release of a took the newest block off.
  EXPECT_EQ(theLM_Phapi.AlignedBufGet(3), c);
  // Three blocks are live again (a, b and c), so three releases empty the heap.
  theLM_Phapi.AlignedBufFree(nullptr);
  theLM_Phapi.AlignedBufFree(nullptr);
  theLM_Phapi.AlignedBufFree(nullptr);
  EXPECT_EQ(LM_Phapi::pPSCurPtrNum, 0);
  theLM_Phapi.AlignedBufFree(nullptr);  // nothing live: ignored
  EXPECT_EQ(LM_Phapi::pPSCurPtrNum, 0);
  EXPECT_EQ(theLM_Phapi.AlignedBufGet(1), a);
}

TEST_F(LmPhapiTest, DebugBuildReportsAReleaseThatIsNotOfTheNewestBlock) {
  void* a = theLM_Phapi.AlignedBufGet(64);
  void* b = theLM_Phapi.AlignedBufGet(64);
  sim::kernel::DebugClear();
  theLM_Phapi.AlignedBufFree(b);
  EXPECT_EQ(sim::kernel::DebugOutput(), "") << "the newest block: nothing to report";
  b = theLM_Phapi.AlignedBufGet(64);
  // The count in the message is taken before the release, hence 2. The argument affects the report
  // but not which block goes: b's slot is given up and a stays live.
  theLM_Phapi.AlignedBufFree(a);  // b is freed in its place
#ifndef NDEBUG
  EXPECT_EQ(sim::kernel::DebugOutput(),
            "LM_Phapi::AlignedBufFree: release of a block that is not the newest (2 live)\n");
#else
  EXPECT_EQ(sim::kernel::DebugOutput(), "");
#endif
  EXPECT_EQ(LM_Phapi::pPSCurPtrNum, 1);
  sim::kernel::DebugClear();
  // a is now the newest block, so the same argument that was reported above passes silently.
  theLM_Phapi.AlignedBufFree(a);
  EXPECT_EQ(sim::kernel::DebugOutput(), "");
}

TEST_F(LmPhapiTest, HeapAllowsFourteenBlocks) {
  testsupport::StrictHost h;
  LM_Phapi::m_flashapi_p = &h;
  // Fourteen blocks of 16 bytes fill very little of the heap, so the next request is refused for
  // the number of blocks and not for space.
  for (int i = 0; i < LM_Phapi::PS_MAX_ELEMENTS; ++i) ASSERT_NE(theLM_Phapi.AlignedBufGet(16), nullptr) << i;
  try {
    theLM_Phapi.AlignedBufGet(16);
    FAIL() << "no host error";
  } catch (const sim::HostError& e) {
    EXPECT_EQ(e.code, 31u);
    EXPECT_EQ(e.text, "too many elements allocated");
    EXPECT_EQ(e.file, "..\\LM_Phapi");
  }
  EXPECT_EQ(LM_Phapi::pPSCurPtrNum, LM_Phapi::PS_MAX_ELEMENTS);
}

TEST_F(LmPhapiTest, HeapEndIsReachableExactly) {
  testsupport::StrictHost h;
  LM_Phapi::m_flashapi_p = &h;
  ASSERT_NE(theLM_Phapi.AlignedBufGet(1024), nullptr);
  // The heap is 14,336 bytes, so 13,312 remain. Asking for 13,313 must fail and leave the heap as
  // it was, or the exact fit at the end would no longer succeed.
  const uint32_t rest = LM_Phapi::PS_HEAP_SIZE - 1024;
  try {
    theLM_Phapi.AlignedBufGet(rest + 1);
    FAIL() << "no host error";
  } catch (const sim::HostError& e) {
    EXPECT_EQ(e.code, 31u);
    EXPECT_EQ(e.text, "unable to alloc " + std::to_string(rest + 1) + " bytes");
  }
  EXPECT_EQ(LM_Phapi::pPSCurPtrNum, 1);
  EXPECT_EQ(theLM_Phapi.AlignedBufGet(rest), LM_Phapi::PsHeapBuff + 1024);
}

TEST_F(LmPhapiTest, HeapRefusalWithoutHostReturnsNull) {
  // Rounded up to a granule in 32 bits, this size would become 0 and seem to fit.
  EXPECT_EQ(theLM_Phapi.AlignedBufGet(0xFFFFFFFFu), nullptr);  // must not wrap past the check
  EXPECT_EQ(theLM_Phapi.AlignedBufGet(LM_Phapi::PS_HEAP_SIZE + 1), nullptr);
  EXPECT_EQ(LM_Phapi::pPSCurPtrNum, 0);
  EXPECT_THAT(sim::kernel::DebugOutput(), HasSubstr("Error at ..\\LM_Phapi line "));
  EXPECT_THAT(sim::kernel::DebugOutput(), HasSubstr(": unable to alloc 14337 bytes\n"));
}

// ---- event log ----

struct SplitCase {
  std::string text;
  std::vector<std::string> posts;
};

// A post carries at most 85 characters, so 200 without a line end become 85, 85 and 30. Line-end
// characters are dropped and empty pieces are not posted.
TEST_F(LmPhapiTest, Post2EvtLogSplitsLinesAndLongPieces) {
  MapFpga(3, 8);
  const std::string a85(85, 'a'), b85(85, 'b'), c30(30, 'c');
  const std::vector<SplitCase> cases = {
      {"a\r\nb", {"a", "b"}},
      {a85 + b85 + c30, {a85, b85, c30}},
      {"\n\n\r\nx\r", {"x"}},
      {"one\ntwo\n\n\nthree\n", {"one", "two", "three"}},
      {"a\rb\nc", {"a\rb", "c"}},  // a line feed ahead wins over an earlier carriage return
      {"p\rq\rr", {"p", "q", "r"}},
      {a85, {a85}},
      {"", {}},
  };
  for (const SplitCase& c : cases) {
    testsupport::StrictHost h;
    // Returns the layer to its uninitialised state for each case, so Post2EvtLog initialises it
    // again; the bank mapped before the loop has to survive this reset.
    frametest::ResetFrameServices();
    LM_Phapi::m_flashapi_p = &h;
    theLM_Phapi.Post2EvtLog(c.text.c_str());
    EXPECT_EQ(h.EventLog(), c.posts) << c.text;
  }
}

TEST_F(LmPhapiTest, Post2EvtLogInitialisesTheLayerFirst) {
  MapFpga(3, 8);
  LM_Phapi::m_flashapi_p = &host;
  theLM_Phapi.Post2EvtLog("x\n");
  EXPECT_EQ(LM_Phapi::m_initialized, 1);
  EXPECT_THAT(host.EventLog(), ElementsAre("x"));
}

TEST_F(LmPhapiTest, VqPrintfFollowsTheDebugFlag) {
  MapFpga(3, 8);
  theLM_Phapi.LMRegisterAPI(&host);
  theLM_Phapi.vq_printf("blk %d of %s\n", 7, "four");
  EXPECT_EQ(sim::kernel::DebugOutput(), "blk 7 of four\n");
  EXPECT_TRUE(host.EventLog().empty());

  theLM_Phapi.m_bDebugToEvtLog = 1;
  theLM_Phapi.vq_printf("blk %d\nnext\n", 8);
  EXPECT_THAT(host.EventLog(), ElementsAre("blk 8", "next"));

  const std::string longText(1500, 'z');  // bounded by the 1,000-byte buffer
  theLM_Phapi.vq_printf("%s", longText.c_str());
  size_t zs = 0;
  // Starts at 2 to skip the posts "blk 8" and "next". The sizes are summed because the text is
  // split again into 85-character posts; 999 is the buffer less its terminating zero.
  for (size_t i = 2; i < host.EventLog().size(); ++i) zs += host.EventLog()[i].size();
  EXPECT_EQ(zs, 999u);
}

}  // namespace
