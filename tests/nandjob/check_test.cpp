// `nandjob --check`: a job's "expect" against the outcome of its run. Each
// case takes one job and one promise and says whether they agree and, when
// not, what the difference line names.
#include <cstdio>

#include "nandjob_fixture.h"
#include "tools/nandjob/Cli.h"

namespace nandjob_test {
namespace {

// Socket 2 fails programming at logical block 2 page 5; the others pass.
std::string ProgramFailJob(const std::string& expect) {
  // Socket 2's bad block 1 moves logical blocks 1 and 2 to physical 2 and 3, so the fault on
  // physical block 3 page 5 is reported as logical block 2 page 5, address 0x00002005. An empty
  // `expect` leaves the key out altogether, which differs from giving an empty object.
  return R"({"settings": {"Bad block handling type": 1},
    "image": {"pattern": "random", "blocks": 3, "seed": 2},
    "sockets": {"1": {}, "2": {"factory_bad_blocks": [1], "faults": {"program_fail": [{"block": 3, "page": 5}]}},
                "4": {"factory_bad_blocks": [2]}},
    "operations": ["erase", "program", "verify"])" +
         (expect.empty() ? "" : ", \"expect\": " + expect) + "}";
}

// No scheme id: Initialize raises 553 and every socket fails there.
const char kNoScheme[] = R"({"image": {"pattern": "fill", "blocks": 1}, "sockets": {"3": {}},
    "operations": ["program"], "expect": )";

struct CheckCase {
  const char* name;
  // Complete JSON text. Cases built on kNoScheme must supply the expect object and one more brace,
  // because that string ends inside the job object.
  std::string job;
  int status;           // of nandjob --check
  const char* differs;  // in the difference line (status 1) or the error (status 2)
};

// GoogleTest finds this by argument-dependent lookup and prints the case name in its messages
// instead of the raw bytes of the struct.
void PrintTo(const CheckCase& c, std::ostream* os) { *os << c.name; }

// Returns everything written to `f` and closes it, so it can be called once per file. The rewind
// is needed because writing left the position at the end, and C requires a repositioning or flush
// between writing and reading.
std::string Slurp(std::FILE* f) {
  std::rewind(f);
  std::string s;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof(buf), f)) > 0) s.append(buf, n);
  std::fclose(f);
  return s;
}

// The instantiated suite is called Expect/Check, so it does not clash with the plain TEST(Check,
// ...) at the end, which does not use this fixture.
class Check : public ::testing::TestWithParam<CheckCase> {};

TEST_P(Check, ExitsZeroOnlyWhenTheOutcomeIsTheOneExpected) {
  const CheckCase& c = GetParam();
  TempDir dir;
  WriteText(dir / "job.json", c.job);
  CliOptions o;
  o.job = dir / "job.json";
  o.check = true;
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  const int status = RunCli(o, out, err, false);
  // Both streams are read before the first assertion: this closes them even if the ASSERT below
  // returns early, and gives the failure messages their text.
  const std::string text = Slurp(out);
  const std::string errText = Slurp(err);
  EXPECT_EQ(status, c.status) << text << errText;
  if (c.status == kExitPassed) {
    // The search is case-sensitive: lower-case "check: " starts a difference line, while
    // upper-case "CHECK: " starts the summary.
    EXPECT_EQ(text.find("check: "), std::string::npos) << text;
    EXPECT_NE(text.find("CHECK: the outcome is the one the job expects"), std::string::npos) << text;
  } else if (c.status == kExitFailed) {
    // The newline ties the match to the start of a line. The later searches begin here, so text
    // printed before the first difference cannot satisfy them.
    const size_t diffs = text.find("\ncheck: ");
    ASSERT_NE(diffs, std::string::npos) << text;
    EXPECT_NE(text.find(c.differs, diffs), std::string::npos) << text;
    // Each failing case must therefore disagree with its run in exactly one point; a second
    // mismatch would change the count.
    EXPECT_NE(text.find("CHECK: 1 difference(s)", diffs), std::string::npos) << text;
  } else {
    // A refused job is explained on the error stream, not in the output.
    EXPECT_NE(errText.find(c.differs), std::string::npos) << errText;
  }
}

// What a promise leaves out is treated differently by key. Without "sockets" no socket is
// compared, so ExitOnly passes although socket 2 fails; without "host_error" none is expected, so
// HostErrorNotExpected differs. If "sockets" is given, it must name every socket that holds a part
// and no empty one. An address may be a hex string or a number: 8196 is 0x00002004, one page
// before the real failure.
INSTANTIATE_TEST_SUITE_P(
    Expect, Check,
    ::testing::Values(
        CheckCase{"AllGiven", ProgramFailJob(R"({"exit": 1, "host_error": null, "sockets": {"1": "pass",
                      "2": {"result": "fail", "step": "program", "report": "PROGRAM", "address": "0x00002005"},
                      "4": "pass"}})"),
                  kExitPassed, ""},
        CheckCase{"FailWithoutDetail",
                  ProgramFailJob(R"({"exit": 1, "sockets": {"1": "pass", "2": "fail", "4": "pass"}})"), kExitPassed,
                  ""},
        CheckCase{"ExitOnly", ProgramFailJob(R"({"exit": 1})"), kExitPassed, ""},
        CheckCase{"ExitDiffers", ProgramFailJob(R"({"exit": 0})"), kExitFailed, "exit status 1, expected 0"},
        CheckCase{"PassExpectedOfAFailedSocket",
                  ProgramFailJob(R"({"exit": 1, "sockets": {"1": "pass", "2": "pass", "4": "pass"}})"), kExitFailed,
                  "socket 2: FAIL (program: PROGRAM at 0x00002005 (logical block 2, page 5; physical block 3)), "
                  "expected pass"},
        CheckCase{"FailExpectedOfAPassedSocket",
                  ProgramFailJob(R"({"exit": 1, "sockets": {"1": "fail", "2": "fail", "4": "pass"}})"), kExitFailed,
                  "socket 1: pass, expected FAIL"},
        CheckCase{"StepDiffers",
                  ProgramFailJob(R"({"exit": 1, "sockets": {"1": "pass", "2": {"result": "fail", "step": "verify"},
                      "4": "pass"}})"),
                  kExitFailed, "socket 2: FAIL (program: PROGRAM at"},
        CheckCase{"ReportDiffers",
                  ProgramFailJob(R"({"exit": 1, "sockets": {"1": "pass", "2": {"result": "fail", "report": "VERIFY"},
                      "4": "pass"}})"),
                  kExitFailed, "expected FAIL (VERIFY)"},
        CheckCase{"AddressDiffers",
                  ProgramFailJob(R"({"exit": 1, "sockets": {"1": "pass", "2": {"result": "fail", "address": 8196},
                      "4": "pass"}})"),
                  kExitFailed, "expected FAIL (at 0x00002004)"},
        CheckCase{"HostErrorExpected", std::string(kNoScheme) + R"({"exit": 1, "host_error": 553,
                      "sockets": {"3": {"result": "fail", "step": "initialize", "report": ""}}}})",
                  kExitPassed, ""},
        CheckCase{"HostErrorNotExpected", std::string(kNoScheme) + R"({"exit": 1}})", kExitFailed,
                  "host error 553 in initialize"},
        CheckCase{"HostErrorMissing", ProgramFailJob(R"({"exit": 1, "host_error": 40})"), kExitFailed,
                  "host error none, expected 40"},
        CheckCase{"NoExpect", ProgramFailJob(""), kExitBadJob, "expect: missing (--check compares the outcome"},
        CheckCase{"NoExit", ProgramFailJob(R"({"sockets": {}})"), kExitBadJob, "expect.exit: missing"},
        CheckCase{"ExitTwo", ProgramFailJob(R"({"exit": 2})"), kExitBadJob, "expect.exit: 2 is a refused job file"},
        CheckCase{"EmptySocket", ProgramFailJob(R"({"exit": 1, "sockets": {"3": "pass"}})"), kExitBadJob,
                  "expect.sockets.3: socket 3 holds no part"},
        CheckCase{"SocketLeftOut", ProgramFailJob(R"({"exit": 1, "sockets": {"1": "pass", "2": "fail"}})"), kExitBadJob,
                  "expect.sockets: socket 4 holds a part but has no expected result"},
        CheckCase{"UnknownResult", ProgramFailJob(R"({"exit": 1, "sockets": {"1": "ok", "2": "fail", "4": "pass"}})"),
                  kExitBadJob, "expect.sockets.1: expected \"pass\" or \"fail\", found \"ok\""},
        CheckCase{"DetailOnAPass",
                  ProgramFailJob(R"({"exit": 1, "sockets": {"1": {"result": "pass", "step": "program"}, "2": "fail",
                      "4": "pass"}})"),
                  kExitBadJob, "expect.sockets.1: \"step\", \"report\" and \"address\" describe a failure"}),
    [](const ::testing::TestParamInfo<CheckCase>& i) { return std::string(i.param.name); });

TEST(Check, WithoutTheFlagExpectIsNotConsulted) {
  TempDir dir;
  // The promise of exit 0 is false for this job. The status below is the run's own, from socket
  // 2's failure, and the missing summary shows that no comparison took place.
  WriteText(dir / "job.json", ProgramFailJob(R"({"exit": 0})"));
  CliOptions o;
  o.job = dir / "job.json";
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  EXPECT_EQ(RunCli(o, out, err, false), kExitFailed);
  EXPECT_EQ(Slurp(out).find("CHECK:"), std::string::npos);
  // Called just to close the temporary file; the text is not needed.
  Slurp(err);
}

}  // namespace
}  // namespace nandjob_test
