// The boot-area schemes' sector codes on one page: the serial-number refresh
// scheme's BCH-12 parity on a page's two 1,033-byte messages, the block-0
// table's BCH-8 (bit 0 first) on its four chunks (524 + 3 x 512 bytes), the
// partition header's BCH-8 (bit 7 first) on four 512-byte sectors and the
// boot records' 7-byte BCH-4 on four 520-byte records; and PageDataGet of
// the refresh scheme on a page inside a region (a copy, two parities)
// against one outside every region.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "AlgImagePaging.h"
#include "bbm/codec/Bch12M14.h"
#include "bbm/codec/Bch8m3.h"
#include "bbm/codec/BchCodes.h"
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

void BM_CalcBCH8m3ECC_4Chunks(benchmark::State& state) {
  std::vector<std::uint8_t> page = Bytes(kPageBytes);
  std::uint8_t parity[4][13];
  for (auto _ : state) {
    Bch8m3::CalcBCH8m3ECC(8, 524 * 8, 0, page.data(), parity[0]);
    for (int k = 1; k < 4; ++k) Bch8m3::CalcBCH8m3ECC(8, 512 * 8, 0, page.data() + 12 + 525 * k, parity[k]);
    benchmark::DoNotOptimize(parity);
  }
  Processed(state, 524 + 3 * 512);
}
BENCHMARK(BM_CalcBCH8m3ECC_4Chunks);

void BM_bch_ecc_4x512(benchmark::State& state) {
  std::vector<std::uint8_t> page = Bytes(kPageBytes);
  std::uint8_t ecc[4][13];
  for (auto _ : state) {
    for (int k = 0; k < 4; ++k) bchcodes::bch_ecc(page.data() + 512 * k, ecc[k]);
    benchmark::DoNotOptimize(ecc);
  }
  Processed(state, 4 * 512);
}
BENCHMARK(BM_bch_ecc_4x512);

void BM_ecc_caculator_4x520(benchmark::State& state) {
  std::vector<std::uint8_t> page = Bytes(kPageBytes);
  std::uint8_t code[4][7];
  for (auto _ : state) {
    for (int k = 0; k < 4; ++k) bchcodes::ecc_caculator(page.data() + 520 * k, 520, code[k]);
    benchmark::DoNotOptimize(code);
  }
  Processed(state, 4 * 520);
}
BENCHMARK(BM_ecc_caculator_4x520);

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
