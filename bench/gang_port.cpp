// Cost of the board stand-in's gang port as the module drives it through
// the platform seam: single data writes, and a whole CPU-driven page program
// on four sockets (command, five per-socket address cycles, 2,112 data
// writes, confirm, status polls).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "platform/bus.h"
#include "sim/board/SimBoard.h"

namespace {

namespace m = sim::map;
using platform::BusRead16;
using platform::BusRead32;
using platform::BusWrite16;
using platform::BusWrite32;

constexpr uint32_t kPage = sim::SimNand::kPageBytes;

class Driver {
 public:
  Driver() : scope(board), data(kPage) {
    for (uint32_t i = 0; i < kPage; ++i) data[i] = static_cast<uint8_t>(i * 37 + 5);
    BusWrite16(m::kAddrCfg, 0x10);  // legacy NAND mode, as the pin set-up leaves it
    BusWrite32(m::kNandCtrl, 0);    // CE low on all four
    Cmd(0xFF);
    WaitReady();
  }
  void Cmd(uint8_t c) {
    BusWrite32(m::kNandCtrl, BusRead32(m::kNandCtrl) | 0x10);
    BusWrite16(m::kGangPort, c);
    BusWrite32(m::kNandCtrl, BusRead32(m::kNandCtrl) & ~0x10u);
  }
  void AddrCycle(uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3) {
    BusWrite16(m::DutWData(0), b0);
    BusWrite16(m::DutWData(1), b1);
    BusWrite16(m::DutWData(2), b2);
    BusWrite16(m::DutWData(3), b3);
    const uint16_t sel = BusRead16(m::kDutDataSel);
    BusWrite16(m::kDutDataSel, 0xFFFF);
    BusWrite32(m::kNandCtrl, BusRead32(m::kNandCtrl) | 0x20);
    BusWrite16(m::kGangPort, 0);
    BusWrite32(m::kNandCtrl, BusRead32(m::kNandCtrl) & ~0x20u);
    BusWrite16(m::kDutDataSel, sel);
    for (unsigned i = 0; i < 4; ++i) BusWrite16(m::DutWData(i), 0);
  }
  // Each socket gets its own block; rows cycle through one block per socket,
  // which is erased every 64 pages.
  void Address(uint32_t page) {
    AddrCycle(0, 0, 0, 0);
    AddrCycle(0, 0, 0, 0);
    uint32_t rows[4];
    for (unsigned i = 0; i < 4; ++i) rows[i] = (100 + 1000 * i) * 64 + page;
    for (unsigned k = 0; k < 3; ++k)
      AddrCycle(uint8_t(rows[0] >> 8 * k), uint8_t(rows[1] >> 8 * k), uint8_t(rows[2] >> 8 * k),
                uint8_t(rows[3] >> 8 * k));
  }
  uint16_t WaitReady() {
    BusWrite16(m::kCompareValue, 0x40);
    BusWrite16(m::kCompareMask, static_cast<uint16_t>(~0x40));
    Cmd(0x70);
    uint16_t mask = 0;
    for (int i = 0; i < 750; ++i)
      if ((mask = BusRead16(m::kGangPort)) == 0) break;
    return mask;
  }
  void EraseBlocks() {
    Cmd(0x60);
    for (unsigned k = 0; k < 3; ++k) {
      uint32_t rows[4];
      for (unsigned i = 0; i < 4; ++i) rows[i] = (100 + 1000 * i) * 64;
      AddrCycle(uint8_t(rows[0] >> 8 * k), uint8_t(rows[1] >> 8 * k), uint8_t(rows[2] >> 8 * k),
                uint8_t(rows[3] >> 8 * k));
    }
    Cmd(0xD0);
    WaitReady();
  }
  // Returns the status mismatch mask (0 = every socket passed).
  uint16_t ProgramPage(uint32_t page, bool burst) {
    Cmd(0x80);
    Address(page);
    if (burst) {
      platform::BusWritePort16(m::kGangPort, data.data(), kPage, true);
    } else {
      for (uint32_t i = 0; i < kPage; ++i) BusWrite16(m::kGangPort, data[i]);
    }
    Cmd(0x10);
    WaitReady();
    BusWrite16(m::kCompareValue, 0xC0);
    BusWrite16(m::kCompareMask, static_cast<uint16_t>(~0xC1));
    return BusRead16(m::kGangPort);
  }

  sim::SimBoard board;
  sim::SimBoard::Scoped scope;
  std::vector<uint8_t> data;
};

void PageProgram(benchmark::State& state, bool burst) {
  Driver d;
  uint32_t page = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(d.ProgramPage(page, burst));
    if (++page == 64) {
      page = 0;
      d.EraseBlocks();
    }
  }
  if (d.board.Nand(0).ViolationCount() != 0 || !d.board.Events().empty()) state.SkipWithError("protocol violations");
  state.SetItemsProcessed(state.iterations());
  state.counters["bus_cycles_per_page"] =
      benchmark::Counter(static_cast<double>(d.board.Counters().cmdCycles + d.board.Counters().addrCycles +
                                             d.board.Counters().dataInCycles + d.board.Counters().dataOutCycles) /
                         static_cast<double>(state.iterations()));
}

void BM_PageProgramCycleByCycle(benchmark::State& state) { PageProgram(state, false); }
void BM_PageProgramPortBurst(benchmark::State& state) { PageProgram(state, true); }

// Data-input cycles alone: one 16-bit gang-port write per element, four sockets.
void BM_GangDataWrite(benchmark::State& state) {
  Driver d;
  uint32_t page = 0, col = 0;
  d.Cmd(0x80);
  d.Address(page);
  for (auto _ : state) {
    BusWrite16(m::kGangPort, d.data[col]);
    if (++col == kPage) {
      state.PauseTiming();
      d.Cmd(0x10);
      d.WaitReady();
      if (++page == 64) {
        page = 0;
        d.EraseBlocks();
      }
      d.Cmd(0x80);
      d.Address(page);
      col = 0;
      state.ResumeTiming();
    }
  }
  state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_GangDataWrite);
BENCHMARK(BM_PageProgramCycleByCycle)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PageProgramPortBurst)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
