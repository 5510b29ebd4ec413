// Each codec over one 2,048-byte main area, split as its users split a page.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "bbm/BBMgr_ECC.h"
#include "bbm/Monahans_BCH.h"
#include "bbm/codec/Bch4M13.h"
#include "bbm/codec/BchCode.h"
#include "bbm/codec/Crc32.h"
#include "bbm/codec/HammingEcc6Byte.h"
#include "bbm/codec/ImxNfcHammingEcc.h"
#include "bbm/codec/StBch18Ecc.h"

namespace {

constexpr std::size_t kPage = 2048;

std::vector<unsigned char> Page(std::size_t n) {
  std::mt19937 rng(1);
  std::vector<unsigned char> p(n);
  for (auto& b : p) b = static_cast<unsigned char>(rng());
  return p;
}

void Finish(benchmark::State& state) { state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kPage); }

void BM_EccGen3_4x512(benchmark::State& state) {
  const auto p = Page(kPage);
  unsigned char out[12];
  for (auto _ : state) {
    for (int s = 0; s < 4; ++s) {
      EccGen3(p.data() + 512 * s, false);
      for (int i = 0; i < 3; ++i) out[3 * s + i] = ecc_gen[i];
    }
    benchmark::DoNotOptimize(out);
  }
  Finish(state);
}
BENCHMARK(BM_EccGen3_4x512);

void BM_Monahans6Byte_4x512(benchmark::State& state) {
  const auto p = Page(kPage);
  unsigned char out[24];
  for (auto _ : state) {
    for (int s = 0; s < 4; ++s)
      ECC_Monahans_6BYTE(p.data() + 512 * s, out + 6 * s, static_cast<unsigned char>(state.range(0)));
    benchmark::DoNotOptimize(out);
  }
  Finish(state);
}
BENCHMARK(BM_Monahans6Byte_4x512)->Arg(1)->Arg(2);

void BM_ImxNfcSeal_4x528(benchmark::State& state) {
  auto p = Page(4 * 528);
  for (auto _ : state) {
    for (int s = 0; s < 4; ++s) ImxNfcHammingEcc::SealChunk(p.data() + 528 * s);
    benchmark::DoNotOptimize(p.data());
  }
  Finish(state);
}
BENCHMARK(BM_ImxNfcSeal_4x528);

void BM_Crc32_2048(benchmark::State& state) {
  const auto p = Page(kPage);
  for (auto _ : state) benchmark::DoNotOptimize(Crc32::crc32(0xFFFFFFFFu, p.data(), static_cast<int>(kPage)));
  Finish(state);
}
BENCHMARK(BM_Crc32_2048);

// The boot region is 2,080 bytes: one call is about a page.
void BM_CalBootRomEcc_2080(benchmark::State& state) {
  const auto p = Page(2080);
  unsigned char ecc[30];
  for (auto _ : state) {
    CalBootRomEcc(p.data(), ecc);
    benchmark::DoNotOptimize(ecc);
  }
  Finish(state);
}
BENCHMARK(BM_CalBootRomEcc_2080);

void BM_StBch18_CalculateECC_2112(benchmark::State& state) {
  const auto src = Page(2112);
  auto p = src;
  for (auto _ : state) {
    state.PauseTiming();
    p = src;
    state.ResumeTiming();
    StBch18Ecc::CalculateECC(p.data(), p.size(), 2);
    benchmark::DoNotOptimize(p.data());
  }
  Finish(state);
}
BENCHMARK(BM_StBch18_CalculateECC_2112);

void BM_Bch4M13_4x520(benchmark::State& state) {
  const auto p = Page(4 * 528);
  unsigned char par[32];
  for (auto _ : state) {
    for (int s = 0; s < 4; ++s) Bch4M13::ECC_Skip_iMX51_8BYTE(p.data() + 528 * s, par + 8 * s);
    benchmark::DoNotOptimize(par);
  }
  Finish(state);
}
BENCHMARK(BM_Bch4M13_4x520);

void BM_Bch8M13_4x524(benchmark::State& state) {
  const auto p = Page(4 * 538);
  unsigned char par[56];
  for (auto _ : state) {
    for (int s = 0; s < 4; ++s) Bch4M13::ECC_Skip_MX51_14BYTE(p.data() + 538 * s, par + 14 * s);
    benchmark::DoNotOptimize(par);
  }
  Finish(state);
}
BENCHMARK(BM_Bch8M13_4x524);

}  // namespace

BENCHMARK_MAIN();

// The shared BCH engine alone: one 512-byte sector, GF(2^13), t = 4 and 8.
void BM_BchCode_M13_512(benchmark::State& state) {
  static const codec::GaloisField gf(13, 0x201B);
  const codec::BchCode code(gf, static_cast<int>(state.range(0)));
  const auto p = Page(512);
  unsigned char par[16];
  for (auto _ : state) {
    code.Encode(p.data(), p.size(), codec::BchFeed::MsbFirst(), par);
    benchmark::DoNotOptimize(par);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 512);
}
BENCHMARK(BM_BchCode_M13_512)->Arg(4)->Arg(8);
