// One faulted job on every FPGA class: the state machine and the stream
// must reach the processor path's verdicts and report the same pages, so a
// faster stand-in or data path cannot drift from it unnoticed.
#include <sstream>
#include <tuple>

#include "nandjob_fixture.h"

namespace nandjob_test {
namespace {

// Bit flips on two sockets (one page with two flips), program failures in
// the middle and at the end of a block, an erase failure; bad blocks shift
// the logical blocks on three sockets.
std::string ClassJob(const std::string& fpga, const std::string& policy) {
  return R"({"settings": {"Bad block handling type": 1},
    "image": {"pattern": "random", "blocks": 6, "seed": 21},
    "fpga": ")" +
         fpga + R"(",
    "sockets": {
      "1": {"factory_bad_blocks": [2], "faults": {"read_flips": [{"block": 4, "page": 7, "bits": [100, 9000]}]}},
      "2": {"faults": {"program_fail": [{"block": 1, "page": 63}]}},
      "3": {"factory_bad_blocks": [1], "faults": {"erase_fail": [4]}},
      "4": {"factory_bad_blocks": [3, 5], "faults": {"read_flips": [{"block": 6, "page": 0, "bits": [3]}],
                                                    "program_fail": [{"block": 4, "page": 10}]}}},
    "operations": ["erase", "program", "verify"],
    "failure_policy": ")" +
         policy + R"("})";
}

// Socket outcomes and every report, as text, so a difference names itself.
// A report's mask is compared in its DUT bits: the state machine also sets
// the DUT's timeout bit for a page whose status never showed a pass.
std::string Outcome(const JobResult& r) {
  std::ostringstream o;
  for (const SocketResult& s : r.sockets) {
    o << "socket " << s.socket << ": " << (s.passed ? "pass" : "fail");
    if (s.failed) o << " in " << s.first.step << " " << s.first.report << " at 0x" << std::hex << s.first.address;
    o << std::dec << "\n";
  }
  for (const FailureReport& f : r.reports) {
    o << f.step << " op " << f.op << " mask 0x" << std::hex << (f.mask & 0xFu) << " at 0x" << f.address << std::dec
      << "\n";
  }
  return o.str();
}

class EveryClass : public ::testing::TestWithParam<const char*> {};

TEST_P(EveryClass, GivesTheProcessorPathsOutcomeAndReports) {
  const std::string policy = GetParam();
  auto reference = RunJson(ClassJob("standard", policy));
  const std::string want = Outcome(reference->Result());
  // The job exercises what it should: every kind of report, one socket passing.
  for (const char* kind : {"op 2 ", "op 3 ", "op 5 "}) EXPECT_NE(want.find(kind), std::string::npos) << want;
  EXPECT_TRUE(reference->Result().sockets[2].failed || policy == "continue") << want;
  for (const char* fpga : {"accelerated", "accelerated-nibbles", "streamed"}) {
    SCOPED_TRACE(fpga);
    auto run = RunJson(ClassJob(fpga, policy));
    EXPECT_EQ(Outcome(run->Result()), want);
    EXPECT_TRUE(run->Result().notes.empty());
  }
}

INSTANTIATE_TEST_SUITE_P(Policies, EveryClass, ::testing::Values("switch_off", "continue"),
                         [](const ::testing::TestParamInfo<const char*>& i) {
                           return std::string(i.param) == "continue" ? "Continue" : "SwitchOff";
                         });

}  // namespace
}  // namespace nandjob_test
