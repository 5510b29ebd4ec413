// The partition core on a full part: the per-device-set rebuild of four
// sockets' maps (80 listed bad blocks each) and the translation the engine
// asks for on every block of every pass.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "bbm/partition/BBMgr_QualcommMPF.h"
#include "frame/LM_Phapi.h"
#include "sim/board/SimBoard.h"
#include "sim/host/SimHost.h"

namespace {

constexpr uint32_t kBlocks = 4096;

struct Setup {
  sim::SimHost host;
  sim::SimBoard board;
  sim::SimBoard::Scoped scoped{board};
  BBMgr_QualcommMPF* scheme = nullptr;

  Setup() {
    theLM_Phapi.LMRegisterAPI(&host);
    board.ActiveMaskSet(0xF);
    // Sixteen partitions of 256 blocks, 240 of data each.
    for (uint32_t n = 0; n < 16; ++n) {
      const std::string k = "QMP Partition " + std::to_string(n + 1);
      host.SettingSet(k + " Start", n * 256);
      host.SettingSet(k + " End", n * 256 + 255);
      host.SettingSet(k + " Length", 240);
    }
    host.SettingSet("Bad block handling type", 26);
    BadBlockMgr::BB_SCHEME_PARAMS p{};
    p.dev_blocks = kBlocks;
    p.img_blocks = kBlocks;
    p.pages_per_blk = 64;
    p.blk_bad_max = 80;
    p.page_size = 2048;
    p.spare_size = 64;
    p.flashapi_p = &host;
    p.data_width = 8;
    scheme = static_cast<BBMgr_QualcommMPF*>(BadBlockMgr::Construct(&p, nullptr));
    scheme->Initialize();
    scheme->NewDevicesNotify();
    // 80 bad blocks per socket, five in each partition, offset per socket.
    for (uint32_t i = 0; i < 80; ++i) {
      const uint32_t b = (i / 5) * 256 + (i % 5) * 37 + 3;
      for (uint16_t dut = 0; dut < 4; ++dut) scheme->ReportBadBlock(static_cast<uint16_t>(1u << dut), b + dut);
    }
  }
  ~Setup() { scheme->DeleteObj(); }
};

void BM_MapBlocks_FourSockets(benchmark::State& state) {
  Setup s;
  for (auto _ : state) {
    s.scheme->MapBlocks();
    benchmark::DoNotOptimize(s.scheme->m_dwBlockMap[3][kBlocks - 1]);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 4 * kBlocks);
}
BENCHMARK(BM_MapBlocks_FourSockets);

void BM_Translate_WholePart(benchmark::State& state) {
  Setup s;
  s.scheme->MapBlocks();
  uint32_t phys[4];
  for (auto _ : state) {
    for (uint32_t log = 0; log < kBlocks; ++log) {
      s.scheme->BlockNumTranslate(log, phys);
      benchmark::DoNotOptimize(phys);
    }
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kBlocks);
}
BENCHMARK(BM_Translate_WholePart);

}  // namespace

BENCHMARK_MAIN();
