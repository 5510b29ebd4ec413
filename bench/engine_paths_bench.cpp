// Program and verify of 64 blocks on four sockets through the module, on the
// CPU-driven path and on the state-machine path. Besides the time, the
// board's bus-cycle counts per page are reported against the protocol's
// minimum for one page program: 1 command + 5 address + 2,112 data +
// 1 confirm cycles, then the status (70h and at least one read).
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "sim/kernel/SimKernel.h"
#include "sim/rig/Rig.h"
#include "tools/driver/Session.h"

namespace {

// With these sizes a block is 64 x 2,112 = 135,168 bytes and the whole image 8,650,752 bytes.
constexpr uint32_t kBlocks = 64;
constexpr uint32_t kPages = 64;
constexpr uint32_t kPageBytes = 2112;
constexpr uint32_t kBlockBytes = kPages * kPageBytes;
// The sum is 2,121 cycles, so vs_min reads 1.0 when a part saw exactly that many per page. Verify
// runs are divided by the same program figure.
constexpr double kMinCyclesPerPage = 1 + 5 + 2112 + 1 + 2;

std::vector<uint8_t> Image() {
  std::vector<uint8_t> img(static_cast<size_t>(kBlocks) * kBlockBytes);
  // The seed is fixed, so every run works on the same image and runs can be compared. Each byte is
  // the top eight bits of the state, because the low bits of such a generator repeat after short
  // periods.
  uint32_t x = 12345;
  for (auto& b : img) {
    x = x * 1664525u + 1013904223u;
    b = static_cast<uint8_t>(x >> 24);
  }
  // The first spare byte, where large-page parts conventionally keep the bad-block mark, stays
  // 0xFF so that no image page looks marked.
  for (uint32_t pg = 0; pg < kBlocks * kPages; ++pg) img[static_cast<size_t>(pg) * kPageBytes + 2048] = 0xFF;
  return img;
}

struct Bench {
  explicit Bench(const sim::BoardConfig& board) {
    sim::RigConfig cfg;
    cfg.board = board;
    // Two sockets get different bad blocks, 3 on one and 1 and 40 on the other, while the other
    // two get none, so the sockets do not share one bad-block list.
    cfg.factoryBad[1] = {3};
    cfg.factoryBad[2] = {0 + 1, 40};
    rig.reset(new sim::Rig(cfg));
    rig->Host().SettingSet("Bad block handling type", 1);
    image = Image();
    rig->Host().ImageSet(image);
    // The session is created last because the setting and the image must already be on the host
    // when the module starts.
    session.reset(new nanddrv::Session(rig->Host()));
    ok = session->Start();
    if (ok) session->Initialize();
  }
  ~Bench() {
    // Teardown runs against the order of construction: the session goes while the rig it was built
    // on still exists, and Destroy is called only when Start succeeded. The rig itself is released
    // after this body, as a member.
    if (ok) session->Destroy();
    session.reset();
    sim::kernel::Reset();
  }
  void Erase() {
    for (unsigned dut = 0; dut < 4; ++dut) {
      // The four blocks past the image are erased as well; no socket lists more than two bad
      // blocks.
      for (uint32_t b = 0; b < kBlocks + 4; ++b) rig->Nand(dut).RawErase(b);
      rig->Nand(dut).OpsClear();
    }
  }
  ImagePageInfo Window() { return nanddrv::MakeWindow(image.data(), image.size(), 0, 0, kBlocks); }

  std::unique_ptr<sim::Rig> rig;
  std::unique_ptr<nanddrv::Session> session;
  std::vector<uint8_t> image;
  bool ok = false;
};

// `part`: the cycles one part saw, whoever drove them (processor or state
// machine); `c`: what the processor did on the board.
void Report(benchmark::State& state, const sim::BusCounters& c, uint64_t partCycles, uint64_t pages, const char* what) {
  // Pages are counted once per image page, not once per socket, and must not be zero: three
  // iterations give 3 x 4,096 = 12,288.
  const double n = static_cast<double>(pages);
  const double cpuNand = static_cast<double>(c.cmdCycles + c.addrCycles + c.dataInCycles + c.dataOutCycles);
  state.counters["pages/s"] = benchmark::Counter(n, benchmark::Counter::kIsRate);
  state.counters["part_cycles/page"] = static_cast<double>(partCycles) / n;
  state.counters["vs_min"] = static_cast<double>(partCycles) / n / kMinCyclesPerPage;
  state.counters["cpu_nand_cycles/page"] = cpuNand / n;
  state.counters["reg_accesses/page"] = static_cast<double>(c.regReads + c.regWrites) / n;
  state.counters["ram_bytes/page"] = static_cast<double>(c.ramBytes) / n;
  state.SetLabel(what);
}

void Run(benchmark::State& state, const sim::BoardConfig& board, bool verify) {
  Bench b(board);
  if (!b.ok) {
    state.SkipWithError("module did not start");
    return;
  }
  sim::BusCounters total;
  uint64_t pages = 0, part = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // Erasing comes first in each iteration, since programmed cells cannot be programmed afresh
    // without it, and it stays outside the timed stretch.
    b.Erase();
    b.session->PowerUp();
    ImagePageInfo w = b.Window();
    b.rig->Host().HostOpSet(HOST_OP_PROGRAM);
    // Verify needs programmed parts, so the program pass runs untimed. The counters are cleared
    // after it, which leaves just the verify cycles in them.
    if (verify) {
      if (b.session->Program(w) != OP_OK) state.SkipWithError("program failed");
      b.rig->Host().HostOpSet(HOST_OP_VERIFY);
    }
    b.rig->Board().CountersClear();
    b.rig->Nand(0).CountersClear();
    state.ResumeTiming();

    const int r = verify ? b.session->Verify(w) : b.session->Program(w);

    state.PauseTiming();
    if (r != OP_OK) state.SkipWithError("operation failed");
    const sim::BusCounters& c = b.rig->Board().Counters();
    const sim::NandCounters pc = b.rig->Nand(0).Counters();
    // Socket 0 stands for one part.
    part += pc.commands + pc.addresses + pc.dataIn + pc.dataOut;
    total.cmdCycles += c.cmdCycles;
    total.addrCycles += c.addrCycles;
    total.dataInCycles += c.dataInCycles;
    total.dataOutCycles += c.dataOutCycles;
    total.regReads += c.regReads;
    total.regWrites += c.regWrites;
    total.ramBytes += c.ramBytes;
    pages += static_cast<uint64_t>(kBlocks) * kPages;
    b.session->PowerDown();
    state.ResumeTiming();
  }
  Report(state, total, part, pages, verify ? "verify 64 blocks x 4 sockets" : "program 64 blocks x 4 sockets");
}

void BM_ProgramCpu(benchmark::State& s) { Run(s, sim::RigConfig::FpgaStandard(), false); }
void BM_ProgramStateMachine(benchmark::State& s) { Run(s, sim::RigConfig::FpgaAccelerated(), false); }
void BM_VerifyCpu(benchmark::State& s) { Run(s, sim::RigConfig::FpgaStandard(), true); }
void BM_VerifyStateMachine(benchmark::State& s) { Run(s, sim::RigConfig::FpgaAccelerated(), true); }

BENCHMARK(BM_ProgramCpu)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ProgramStateMachine)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_VerifyCpu)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_VerifyStateMachine)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
