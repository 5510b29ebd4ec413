// Helpers of the codec benchmarks: the same pseudo-random input on every run, and the
// bytes-per-second counter.
#pragma once
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

namespace benchbytes {

inline std::vector<std::uint8_t> Bytes(std::size_t n) {
  std::mt19937 rng(1);
  std::vector<std::uint8_t> p(n);
  for (auto& b : p) b = static_cast<std::uint8_t>(rng());
  return p;
}

inline void Processed(benchmark::State& state, std::size_t bytes) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

}  // namespace benchbytes
