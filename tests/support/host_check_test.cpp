// A strict host fails the test for each kind of misconduct it records.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "sim/board/SimBoard.h"
#include "tests/support/host_check.h"

namespace {

// Each runs a host through one misconduct and lets it go.
void DoubleFree() {
  // The verdict falls when h goes, so each misconduct has a function of its own: its return ends
  // the host inside the statement that EXPECT_NONFATAL_FAILURE watches.
  testsupport::StrictHost h;
  void* p = h.MemAlloc(16);
  h.MemFree(p);
  h.MemFree(p);
}
void ForeignFree() {
  testsupport::StrictHost h;
  int local = 0;
  h.MemFree(&local);
}
void Leak() {
  testsupport::StrictHost h;
  h.MemAlloc(40);
}
void EmptyMask() {
  testsupport::StrictHost h;
  h.MisComparePolicySet(sim::SimHost::MisComparePolicy::kContinue);
  h.MisCompareReport(AlgorithmTypes::VERIFY, 0, 0, 0);
}
void SocketAlreadyOff() {
  sim::SimBoard board;
  sim::SimBoard::Scoped scope(board);
  // Mask 0x7 leaves bits 0 to 2 on, so the report's mask 0x8 names only a socket that is already
  // off.
  board.ActiveMaskSet(0x7);
  testsupport::StrictHost h;
  h.MisCompareReport(AlgorithmTypes::PROGRAM, 0x8, 0, 0);
}
void UnknownOperation() {
  testsupport::StrictHost h;
  h.MisComparePolicySet(sim::SimHost::MisComparePolicy::kStop);
  h.MisCompareReport(AlgorithmTypes::DEV_OP_E(9), 0x1, 0, 0);
}
void Clean() {
  testsupport::StrictHost h;
  h.MemFree(h.MemAlloc(8));
}

TEST(StrictHost, FailsTheTestForEachKindOfMisconduct) {
  // The macro wants exactly one failure holding the text, so a misconduct that was recorded twice,
  // or that also left a block live, would fail here too.
  EXPECT_NONFATAL_FAILURE(DoubleFree(), "host stand-in: MemFree of a block freed before");
  EXPECT_NONFATAL_FAILURE(ForeignFree(), "host stand-in: MemFree of memory MemAlloc did not give");
  EXPECT_NONFATAL_FAILURE(Leak(), "host stand-in: 1 MemAlloc block(s) of 40 bytes not freed");
  EXPECT_NONFATAL_FAILURE(EmptyMask(), "host stand-in: MisCompareReport: empty DUT mask");
  EXPECT_NONFATAL_FAILURE(SocketAlreadyOff(), "names socket(s) already off");
  EXPECT_NONFATAL_FAILURE(UnknownOperation(), "host stand-in: MisCompareReport: unknown operation 9");
  // Called outside the macro, so anything held against a host that frees its block fails this test
  // directly.
  Clean();
}

}  // namespace
