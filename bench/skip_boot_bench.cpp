// The serial-number refresh scheme: its BCH-12 parity on a page's two
// 1,033-byte messages, and PageDataGet of a page inside a region (a copy,
// two parities) against one outside every region.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "AlgImagePaging.h"
#include "bbm/codec/Bch12M14.h"
#include "bbm/skip/BBMgr_Skip_PLQ.h"
#include "bench/bench_bytes.h"
#include "frame/LM_Phapi.h"
#include "sim/board/SimBoard.h"
#include "sim/host/SimHost.h"

namespace {

using benchbytes::Bytes;
using benchbytes::Processed;

constexpr uint32_t kPageBytes = 2112;

void BM_iGenBch_2x1033(benchmark::State& state) {
  std::vector<std::uint8_t> page = Bytes(kPageBytes);
  for (auto _ : state) {
    for (int s = 0; s < 2; ++s) Bch12M14::iGenBch(page.data() + s * 1056, page.data() + s * 1056 + 1024);
    benchmark::DoNotOptimize(page.data());
  }
  Processed(state, 2 * 1033);
}
BENCHMARK(BM_iGenBch_2x1033);

struct Setup {
  sim::SimHost host;
  sim::SimBoard board;
  sim::SimBoard::Scoped scoped{board};
  BadBlockMgr* scheme = nullptr;
  std::vector<std::uint8_t> block = Bytes(64 * kPageBytes);
  ImagePageInfo window{};

  Setup() {
    theLM_Phapi.LMRegisterAPI(&host);
    board.ActiveMaskSet(0xF);
    for (uint32_t n = 1; n <= 8; ++n) {
      const std::string k = "PLQ Partition " + std::to_string(n);
      host.SettingSet(k + " Start", n == 1 ? 5 * 2048 : 0xFFFFFFFFu);  // block 0 page 5
      host.SettingSet(k + " Size", 0);
    }
    host.SettingSet("Bad block handling type", 269);
    BadBlockMgr::BB_SCHEME_PARAMS p{};
    p.dev_blocks = 4096;
    p.img_blocks = 1;
    p.pages_per_blk = 64;
    p.blk_bad_max = 80;
    p.page_size = 2048;
    p.spare_size = 64;
    p.flashapi_p = &host;
    p.data_width = 8;
    scheme = BadBlockMgr::Construct(&p, nullptr);
    scheme->Initialize();
    window.beg_data_p = block.data();
    window.end_data_p = block.data() + block.size() - 1;
    window.num_sectors = 1;
  }
  ~Setup() { scheme->DeleteObj(); }
};

void PageDataGet(benchmark::State& state, uint32_t page) {
  Setup s;
  BadBlockMgr::DATA_MODE_E mode;
  uint8_t* data[4];
  for (auto _ : state) {
    s.scheme->PageDataGet(0, page, mode, data, s.window);
    benchmark::DoNotOptimize(data[0]);
  }
  Processed(state, kPageBytes);
}

void BM_PlqPageDataGet_RegionPage(benchmark::State& state) { PageDataGet(state, 5); }
BENCHMARK(BM_PlqPageDataGet_RegionPage);

void BM_PlqPageDataGet_OtherPage(benchmark::State& state) { PageDataGet(state, 6); }
BENCHMARK(BM_PlqPageDataGet_OtherPage);

}  // namespace

BENCHMARK_MAIN();
