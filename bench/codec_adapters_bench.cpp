// The Reed-Solomon and BCH adapters of table pages and controller layouts, each over
// the unit its users encode (a sector, a chunk or a 2,048-byte page).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "bbm/codec/BchCodes.h"
#include "bbm/controller/BCH_ECC_IMX.h"
#include "bbm/controller/ImxBch8Parallel.h"
#include "bbm/controller/ImxNfcRsEcc.h"
#include "bbm/format/MtkImFile.h"
#include "bbm/partition_bbt/Rs10Ecc.h"
#include "sim/host/SimHost.h"
#include "bench/bench_bytes.h"

namespace {

using benchbytes::Bytes;
using benchbytes::Processed;

// The MediaTek controller's page: an image page put into sector form, and a
// generated page with the BCH-4 code of each of its four sectors.
void BM_MtkImagePageToSectors_2112(benchmark::State& state) {
  const auto page = Bytes(2112);
  std::vector<std::uint8_t> out(2112);
  for (auto _ : state) {
    bbmformat::MtkToSectors(out.data(), page.data(), 2112, 2048);
    benchmark::DoNotOptimize(out.data());
  }
  Processed(state, 2112);
}
BENCHMARK(BM_MtkImagePageToSectors_2112);

void BM_MtkGeneratedPage_4xBch4(benchmark::State& state) {
  const auto page = Bytes(2112);
  std::vector<std::uint8_t> out(2112);
  for (auto _ : state) {
    bbmformat::MtkToSectors(out.data(), page.data(), 2112, 2048);
    for (int k = 0; k < 4; ++k) bchcodes::make_ecc_512_4bit_v31(out.data() + 528 * k);
    benchmark::DoNotOptimize(out.data());
  }
  Processed(state, 2112);
}
BENCHMARK(BM_MtkGeneratedPage_4xBch4);

void BM_Rs10Main_512(benchmark::State& state) {
  const auto d = Bytes(512);
  std::uint8_t p[10];
  for (auto _ : state) {
    Rs10Ecc::Encode(d.data(), p);
    benchmark::DoNotOptimize(p);
  }
  Processed(state, 512);
}
BENCHMARK(BM_Rs10Main_512);

void BM_Rs10Second_520(benchmark::State& state) {
  const auto d = Bytes(520);
  std::uint8_t unit[528];
  for (auto _ : state) {
    Rs10Ecc::EncodeSecond(d.data(), unit);
    benchmark::DoNotOptimize(unit);
  }
  Processed(state, 520);
}
BENCHMARK(BM_Rs10Second_520);

void BM_ImxNfcRs_528(benchmark::State& state) {
  auto s = Bytes(528);
  std::uint8_t spare[16];
  for (auto _ : state) {
    ImxNfcRsEcc::calc_ecc(s.data(), spare);
    benchmark::DoNotOptimize(spare);
  }
  Processed(state, 528);
}
BENCHMARK(BM_ImxNfcRs_528);

// The BCH codes of the table pages, each over a 2,048-byte page in its own units.
void BM_BCH_4bits_m13_4x512(benchmark::State& state) {
  const auto p = Bytes(2048);
  std::uint8_t code[32];
  for (auto _ : state) {
    for (int s = 0; s < 4; ++s) bchcodes::BCH_4bits_m13(p.data() + 512 * s, code + 8 * s, 512, 8);
    benchmark::DoNotOptimize(code);
  }
  Processed(state, 2048);
}
BENCHMARK(BM_BCH_4bits_m13_4x512);

void BM_CalculateParity_2x1016(benchmark::State& state) {
  const auto b = Bytes(2048);
  std::vector<std::uint32_t> w(512);
  for (std::size_t i = 0; i < w.size(); ++i)
    w[i] = b[4 * i] | b[4 * i + 1] << 8 | b[4 * i + 2] << 16 | static_cast<std::uint32_t>(b[4 * i + 3]) << 24;
  std::uint32_t out[4];
  for (auto _ : state) {
    bchcodes::CalculateParity(w.data(), 1016, out);
    bchcodes::CalculateParity(w.data() + 256, 1016, out + 2);
    benchmark::DoNotOptimize(out);
  }
  Processed(state, 2032);
}
BENCHMARK(BM_CalculateParity_2x1016);

void BM_Ecc_13B_BCH_4x515(benchmark::State& state) {
  const auto p = Bytes(4 * 515);
  std::uint8_t code[52];
  for (auto _ : state) {
    for (int s = 0; s < 4; ++s) bchcodes::Ecc_13B_BCH(p.data() + 515 * s, code + 13 * s, 515);
    benchmark::DoNotOptimize(code);
  }
  Processed(state, 4 * 515);
}
BENCHMARK(BM_Ecc_13B_BCH_4x515);

void BM_bch_compute_checks_4x512(benchmark::State& state) {
  const auto p = Bytes(2048);
  std::uint8_t code[52];
  for (auto _ : state) {
    for (int s = 0; s < 4; ++s) bchcodes::bch_compute_checks(p.data() + 512 * s, code + 13 * s);
    benchmark::DoNotOptimize(code);
  }
  Processed(state, 2048);
}
BENCHMARK(BM_bch_compute_checks_4x512);

void BM_CalculateECC_4x512(benchmark::State& state) {
  const auto p = Bytes(2048);
  std::uint8_t code[28];
  for (auto _ : state) {
    for (int s = 0; s < 4; ++s) bchcodes::CalculateECC(code + 7 * s, p.data() + 512 * s, 512);
    benchmark::DoNotOptimize(code);
  }
  Processed(state, 2048);
}
BENCHMARK(BM_CalculateECC_4x512);

// GPMI BCH-8 per chunk (chunk 0: metadata and data, 522 bytes), both encoders.
void BM_ImxBch8Table_522(benchmark::State& state) {
  sim::SimHost host;
  const auto c = Bytes(522);
  std::uint8_t p[13];
  const BCH_ECC_IMX enc(&host);
  for (auto _ : state) {
    enc.BCHx_ECCx(c.data(), 522, 13, p);
    benchmark::DoNotOptimize(p);
  }
  Processed(state, 522);
}
BENCHMARK(BM_ImxBch8Table_522);

void BM_ImxBch8Parallel_522(benchmark::State& state) {
  sim::SimHost host;
  host.CallLogEnable(false);
  const auto c = Bytes(522);
  std::uint8_t p[13];
  ImxBch8Parallel enc;
  enc.SetUp(&host);
  for (auto _ : state) {
    enc.BCH_8bits_m13(c.data() + 10, p, 0);
    benchmark::DoNotOptimize(p);
  }
  enc.Release();
  Processed(state, 522);
}
BENCHMARK(BM_ImxBch8Parallel_522);

void BM_ImxBch8Parallel_SetUp(benchmark::State& state) {
  sim::SimHost host;
  host.CallLogEnable(false);
  for (auto _ : state) {
    ImxBch8Parallel enc;
    enc.SetUp(&host);
    benchmark::DoNotOptimize(enc.Release());
  }
}
BENCHMARK(BM_ImxBch8Parallel_SetUp);

// GPMI BCH-16 over a 4,320-byte raw page: chunk 0 as 528 bytes (6 zero bytes,
// metadata, data), then 7 chunks of 512.
void BM_ImxBch16_Page4320(benchmark::State& state) {
  sim::SimHost host;
  auto raw = Bytes(4320);
  std::vector<std::uint8_t> c0(528, 0);
  for (int i = 0; i < 522; ++i) c0[6 + i] = raw[i];
  const BCH_ECC_IMX enc(&host);
  for (auto _ : state) {
    enc.BCHx_ECCx(c0.data(), 528, 26, raw.data() + 522);
    for (int j = 1; j < 8; ++j) {
      std::uint8_t* chunk = raw.data() + 548 + 538 * (j - 1);
      enc.BCHx_ECCx(chunk, 512, 26, chunk + 512);
    }
    benchmark::DoNotOptimize(raw.data());
  }
  Processed(state, 4320);
}
BENCHMARK(BM_ImxBch16_Page4320);

}  // namespace

BENCHMARK_MAIN();
