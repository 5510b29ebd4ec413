// The platform seam off the board: every bus call goes to the installed
// sim::SimBoard. A call with no board installed is counted, reported once on
// stderr and answered with 0.
#include <atomic>
#include <cstdio>

#include "platform/bus.h"
#include "platform/cpu.h"
#include "sim/board/SimBoard.h"

namespace sim {
namespace detail {
void NoBoardAccess(uint32_t addr);
}
}  // namespace sim

namespace platform {

namespace {
// The pointer is loaded once per bus call, so the null test and the access that follows use the
// same board even if another one is installed in between. The address is passed only for the
// no-board report; every address goes to the same board.
inline sim::SimBoard* Board(BusAddr addr) {
  sim::SimBoard* b = sim::SimBoard::Current();
  if (!b) sim::detail::NoBoardAccess(addr);
  return b;
}
}  // namespace

uint8_t BusRead8(BusAddr addr) {
  sim::SimBoard* b = Board(addr);
  return b ? b->Read8(addr) : 0;
}
uint16_t BusRead16(BusAddr addr) {
  sim::SimBoard* b = Board(addr);
  return b ? b->Read16(addr) : 0;
}
uint32_t BusRead32(BusAddr addr) {
  sim::SimBoard* b = Board(addr);
  return b ? b->Read32(addr) : 0;
}
void BusWrite8(BusAddr addr, uint8_t value) {
  if (sim::SimBoard* b = Board(addr)) b->Write8(addr, value);
}
void BusWrite16(BusAddr addr, uint16_t value) {
  if (sim::SimBoard* b = Board(addr)) b->Write16(addr, value);
}
void BusWrite32(BusAddr addr, uint32_t value) {
  if (sim::SimBoard* b = Board(addr)) b->Write32(addr, value);
}
void BusCopyToBoard(BusAddr dst, const uint8_t* src, size_t bytes) {
  if (sim::SimBoard* b = Board(dst)) b->CopyToBoard(dst, src, bytes);
}
void BusCopyFromBoard(uint8_t* dst, BusAddr src, size_t bytes) {
  if (sim::SimBoard* b = Board(src)) {
    b->CopyFromBoard(dst, src, bytes);
  } else {
    // The buffer is cleared so that a copy without a board gives zeros, as the single reads do,
    // instead of leaving old bytes in dst.
    for (size_t i = 0; i < bytes; ++i) dst[i] = 0;
  }
}
void BusWritePort16(BusAddr port, const uint8_t* data, size_t count, bool x8) {
  if (sim::SimBoard* b = Board(port)) b->WritePort16(port, data, count, x8);
}
void BusReadPort16(BusAddr port, uint8_t* data, size_t count, bool x8) {
  if (sim::SimBoard* b = Board(port)) {
    b->ReadPort16(port, data, count, x8);
  } else {
    // count is in port cycles: with x8 each cycle fills one byte, otherwise two, so count 4 clears
    // 4 or 8 bytes.
    for (size_t i = 0; i < (x8 ? count : 2 * count); ++i) data[i] = 0;
  }
}

// Reading the base is no bus cycle, so without a board it yields the fixed map address and reports
// nothing.
uint32_t CpuImmrGet() {
  sim::SimBoard* b = sim::SimBoard::Current();
  return b ? b->Immr() : sim::map::kImmr;
}

}  // namespace platform
