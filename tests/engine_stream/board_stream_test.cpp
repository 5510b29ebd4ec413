// The board stand-in's guard of the block RAM a streamed state-machine page
// reads: a page that wraps past the end of the ring holds its tail and the
// start of the ring, and nothing else.
#include <gtest/gtest.h>

#include <vector>

#include "platform/bus.h"
#include "sim/board/SimBoard.h"

namespace streamtest {
namespace {

namespace m = sim::map;

struct GuardCase {
  uint32_t offset;  // block-RAM offset written while the page is in the state machine
  bool inUse;
};

class WrappedPageGuard : public ::testing::TestWithParam<GuardCase> {};

TEST_P(WrappedPageGuard, FlagsOnlyWritesIntoThePage) {
  sim::SimBoard board(sim::BoardConfig{0xF117, 1, 3});
  sim::SimBoard::Scoped scope(board);
  platform::BusWrite32(m::SmSwitchMask(0), 0xFF);  // the state machine owns the bus
  platform::BusWrite32(m::kSmLength, 2112);
  platform::BusWrite32(m::kSmBramAddr, m::kBramBytes - 1000);  // 1,000 bytes at the end, 1,112 at the start
  platform::BusWrite32(m::kSmCtrl, 0x100);                     // data from the stream
  const std::vector<uint8_t> unit(16, 0xA5);
  platform::BusCopyToBoard(m::kRgBram + GetParam().offset, unit.data(), unit.size());
  EXPECT_EQ(board.EventCount(sim::BoardFault::kSmBufferInUse), GetParam().inUse ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Stream, WrappedPageGuard,
                         ::testing::Values(GuardCase{0, true}, GuardCase{1104, true}, GuardCase{1112, false},
                                           GuardCase{8192, false}, GuardCase{m::kBramBytes - 1016, false},
                                           GuardCase{m::kBramBytes - 1000, true}, GuardCase{m::kBramBytes - 16, true}));

}  // namespace
}  // namespace streamtest
