// The reserved-area table codes over the units their schemes feed them.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "bbm/codec/BCH12.h"
#include "bbm/codec/Bch16M14.h"
#include "bbm/codec/BrcmBch4.h"
#include "bbm/codec/PocketMorySpareEcc.h"
#include "bbm/partition_bbt/Rs10Ecc.h"
#include "bench/bench_bytes.h"

namespace {

using benchbytes::Bytes;
using benchbytes::Processed;

// A 2,048 + 64-byte page: four sectors, each with its spare chunk.
void BM_BrcmBch4_Page(benchmark::State& state) {
  // The input is made once outside the loop and is const, so each iteration codes the same bytes
  // and the random fill is not timed.
  const auto main = Bytes(2048);
  auto spare = Bytes(64);
  for (auto _ : state) {
    BrcmBch4::SetSpareAreaValues(main.data(), 2048, spare.data(), 64);
    benchmark::DoNotOptimize(spare.data());
  }
  // Throughput is based on the 2,048 main bytes; the 64 spare bytes written are left out.
  Processed(state, 2048);
}
BENCHMARK(BM_BrcmBch4_Page);

void BM_BrcmBch4_52bit_Page(benchmark::State& state) {
  const auto main = Bytes(2048);
  auto spare = Bytes(64);
  for (auto _ : state) {
    BrcmBch4::SetSpareAreaValues52(main.data(), 2048, spare.data(), 64);
    benchmark::DoNotOptimize(spare.data());
  }
  Processed(state, 2048);
}
BENCHMARK(BM_BrcmBch4_52bit_Page);

// The MP BBT table page: four raw sectors of 518 covered bytes.
void BM_BCH12_TablePage(benchmark::State& state) {
  // Sectors lie 538 bytes apart, 518 covered and 20 for parity, so they start at 0, 538, 1,076 and
  // 1,614. The parity goes to its own array, which leaves the page unchanged between iterations.
  const auto page = Bytes(4 * 538);
  std::uint8_t parity[4][20];
  for (auto _ : state) {
    for (int q = 0; q < 4; ++q) BCH12::Encode(page.data() + 538 * q, 518, parity[q]);
    benchmark::DoNotOptimize(parity);
  }
  Processed(state, 4 * 518);
}
BENCHMARK(BM_BCH12_TablePage);

void BM_Bch16_1024(benchmark::State& state) {
  const auto data = Bytes(1024);
  std::uint8_t parity[28] = {};
  for (auto _ : state) {
    Bch16M14::ECC_Calculate(data.data(), parity);
    benchmark::DoNotOptimize(parity);
  }
  Processed(state, 1024);
}
BENCHMARK(BM_Bch16_1024);

void BM_Rs10_Sector528(benchmark::State& state) {
  // The sector is not const because EncodeSector takes this one pointer for input and output
  // alike. Of its 528 bytes, 518 are counted as processed.
  auto sector = Bytes(528);
  for (auto _ : state) {
    Rs10Ecc::EncodeSector(sector.data());
    benchmark::DoNotOptimize(sector.data());
  }
  Processed(state, 518);
}
BENCHMARK(BM_Rs10_Sector528);

void BM_PocketMory_SpareOfPage(benchmark::State& state) {
  const auto main = Bytes(2048);
  // The spare starts in the erased state, all 0xFF, and is not refilled: from the second iteration
  // on the coder works over its own earlier output.
  std::vector<std::uint8_t> spare(64, 0xFF);
  for (auto _ : state) {
    PocketMorySpareEcc::MakeSpareData(main.data(), 2048, spare.data(), 64, PocketMorySpareEcc::kKindVflContext);
    benchmark::DoNotOptimize(spare.data());
  }
  Processed(state, 2048 + 512);
}
BENCHMARK(BM_PocketMory_SpareOfPage);

}  // namespace

BENCHMARK_MAIN();
