// Schemes 51 and 65's ready jobs with one socket the scheme cannot serve
// (every other block of the dynamic region bad, so no window is left) beside
// three it serves, against the same job with all four served. The failed
// socket is off and has no block anywhere; the pages of the other three must
// stay shared, so the counters program_ratio and verify_ratio (seconds with
// the failed socket over seconds without) stay near 1, where per-socket
// pages on the processor-driven path made them about 60.
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include <cstdio>
#include <fstream>
#include <string>

#include "tools/nandjob/Runner.h"

namespace {

using nlohmann::json;

struct Times {
  double program = 0, verify = 0;
  bool ok = false;
};

Times RunJob(const std::string& id, bool oneUnserved) {
  json job = json::parse(std::ifstream(std::string(NANDJOB_EXAMPLES) + "/schemes/" + id + ".json"));
  job.erase("expect");
  if (oneUnserved) {
    json bad = json::array();
    for (uint32_t b = 66; b <= (id == "51" ? 192u : 128u); b += 2) bad.push_back(b);
    job["sockets"]["3"]["factory_bad_blocks"] = bad;
  }
  const std::string path = "/tmp/fixed_layout_bench_" + id + (oneUnserved ? "_failed" : "_served") + ".json";
  std::ofstream(path) << job.dump();
  nandjob::JobRun run(nandjob::Prepare(path));
  const nandjob::JobResult& r = run.Run();
  std::remove(path.c_str());
  Times t;
  t.ok = r.toolError.empty();
  for (const nandjob::StepResult& s : r.steps) {
    if (s.step == "program") t.program = s.seconds;
    if (s.step == "verify") t.verify = s.seconds;
  }
  for (unsigned s = 0; s < nandjob::kSockets; ++s) {
    const bool want = !(oneUnserved && s == 2);
    t.ok = t.ok && r.sockets[s].passed == want;
  }
  return t;
}

void BM_OneUnservedSocket(benchmark::State& state, const std::string& id) {
  Times served, failed;
  for (auto _ : state) {
    served = RunJob(id, false);
    failed = RunJob(id, true);
  }
  if (!served.ok || !failed.ok) state.SkipWithError("a socket's outcome is not the expected one");
  state.counters["program_ratio"] = served.program > 0 ? failed.program / served.program : 0;
  state.counters["verify_ratio"] = served.verify > 0 ? failed.verify / served.verify : 0;
  state.counters["program_s"] = failed.program;
  state.counters["verify_s"] = failed.verify;
}
BENCHMARK_CAPTURE(BM_OneUnservedSocket, scheme51, std::string("51"))->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_OneUnservedSocket, scheme65, std::string("65"))->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
