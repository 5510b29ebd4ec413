// Faults on one socket, the host's failure policies, host errors and jobs
// that must not pass: which sockets fail, where, and what the others hold.
#include <array>
#include <map>
#include <set>

#include "nandjob_fixture.h"
#include "tools/nandjob/Report.h"

namespace nandjob_test {
namespace {

// Builds a four-socket Skip job as JSON text. `socket2` and `ops` are pasted in raw, so they must
// be complete JSON values, and `extra` must be at least one "key": value pair because a comma is
// written before it. Sockets 1 and 4 have bad blocks inside the four-block image's span and socket
// 3 has none, so the bystanders hold the image at different places: logical block 2 is physical
// block 3 on sockets 1 and 4, but block 2 on socket 3.
std::string FaultJob(const std::string& socket2, const std::string& ops,
                     const std::string& extra = R"("failure_policy": "switch_off")") {
  return R"({"settings": {"Bad block handling type": 1},
    "image": {"pattern": "random", "blocks": 4, "seed": 9},
    "sockets": {"1": {"factory_bad_blocks": [2]}, "2": )" +
         socket2 + R"(, "3": {}, "4": {"factory_bad_blocks": [1, 5]}},
    "operations": )" +
         ops + ", " + extra + "}";
}

// One fault on socket 2 and the first failure it must lead to. `faults` and `ops` are JSON text
// that goes into FaultJob unchanged.
struct FaultCase {
  const char* name;
  const char* faults;
  const char* ops;
  const char* step;    // where socket 2 fails
  const char* report;  // the module's report kind
  // Socket 2 has no factory bad blocks in these cases, so logical and physical numbers agree
  // there. An ID_CHECK case ignores this field.
  uint32_t block;      // logical block of the report address (ERASE: physical)
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of the
// struct's raw bytes.
void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

class SocketFault : public ::testing::TestWithParam<FaultCase> {};

// Runs with FaultJob's default "switch_off" policy, so the failing socket drops out while the
// other three must finish every operation.
TEST_P(SocketFault, FailsThatSocketAloneAndTheOthersHoldTheImage) {
  const FaultCase& c = GetParam();
  auto run = RunJson(FaultJob(std::string(R"({"faults": )") + c.faults + "}", c.ops));
  const JobResult& r = run->Result();
  const SocketResult& s2 = r.sockets[1];
  ASSERT_TRUE(s2.failed);
  EXPECT_FALSE(s2.passed);
  EXPECT_EQ(s2.first.step, c.step);
  EXPECT_EQ(s2.first.report, c.report);
  // The report address carries the block above its low 12 bits and the page within them, so block
  // 3, page 17 is 3 << 12 | 17 and the shift gives 3. An ID mismatch belongs to no block, so its
  // address is left unchecked.
  if (std::string(c.report) != "ID_CHECK") {
    EXPECT_EQ(s2.first.address >> 12, c.block);
  }
  for (unsigned n : {1u, 3u, 4u}) {
    EXPECT_TRUE(r.sockets[n - 1].passed) << n << ": " << r.sockets[n - 1].first.reason;
    // SkipMismatch returns an empty string when the socket's array holds the image around its bad
    // blocks. It looks at the part itself, so a wrong "passed" flag can't hide a bad array.
    EXPECT_EQ(SkipMismatch(*run, n), "");
  }
  EXPECT_FALSE(r.AllPassed());
}

const char kFull[] = R"(["id_check", "erase", "blank_check", "program", "verify"])";

// A bare number in "program_fail" or "erase_fail" means the whole block, an object with "page" a
// single page. WrongId and StuckBusy expect "power_up", although kFull begins with "id_check": the
// part is already addressed before the first listed operation. The case names become test names,
// so they must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Faults, SocketFault,
    ::testing::Values(FaultCase{"ProgramFailOnePage", R"({"program_fail": [{"block": 3, "page": 17}]})", kFull,
                                "program", "PROGRAM", 3},
                      FaultCase{"ProgramFailWholeBlock", R"({"program_fail": [1]})", kFull, "program", "PROGRAM", 1},
                      FaultCase{"EraseFail", R"({"erase_fail": [2]})", kFull, "erase", "ERASE", 2},
                      // Fresh parts are erased, so the flip meets the verify rather than a blank check.
                      FaultCase{"ReadFlip", R"({"read_flips": [{"block": 2, "page": 7, "bits": [8000]}]})",
                                R"(["program", "verify"])", "verify", "VERIFY", 2},
                      FaultCase{"ReadFlipBeforeProgramming",
                                R"({"read_flips": [{"block": 0, "page": 3, "bits": [5]}]})", kFull, "blank_check",
                                "BLANK_CHECK", 0},
                      FaultCase{"WrongId", R"({"id": [194, 171]})", kFull, "power_up", "ID_CHECK", 0},
                      FaultCase{"StuckBusy", R"({"stuck_busy": true})", kFull, "power_up", "READ", 0},
                      FaultCase{"WriteProtected", R"({"write_protect": true})", kFull, "erase", "ERASE", 0}),
    [](const ::testing::TestParamInfo<FaultCase>& i) { return std::string(i.param.name); });

// With "stop", socket 2's failure in program ends the work for all. The other sockets did nothing
// wrong, but their image is incomplete, so they must count as failed as well.
TEST(Policy, StopEndsTheJobAndNoUnfinishedSocketPasses) {
  auto run = RunJson(FaultJob(R"({"faults": {"program_fail": [1]}})", kFull, R"("failure_policy": "stop")"));
  const JobResult& r = run->Result();
  EXPECT_EQ(r.sockets[1].first.report, "PROGRAM");
  for (unsigned n : {1u, 3u, 4u}) {
    const SocketResult& s = r.sockets[n - 1];
    ASSERT_TRUE(s.failed) << n;
    EXPECT_EQ(s.first.step, "program");
    // An empty report kind separates a socket that was cut short from one the module reported; the
    // reason then carries the step's result code.
    EXPECT_EQ(s.first.report, "");
    EXPECT_NE(s.first.reason.find("result 6"), std::string::npos) << s.first.reason;
  }
  for (const StepResult& st : r.steps) EXPECT_NE(st.step, "verify");
  // The teardown still runs after a stop: verify is left out, destroy is not.
  EXPECT_EQ(r.steps.back().step, "destroy");
}

TEST(Policy, ContinueKeepsTheFailedSocketInAndTheOthersFinish) {
  auto run = RunJson(
      FaultJob(R"({"faults": {"program_fail": [{"block": 1, "page": 3}]}})", kFull, R"("failure_policy": "continue")"));
  const JobResult& r = run->Result();
  ASSERT_TRUE(r.sockets[1].failed);
  // `first` keeps the earliest failure, so the later verify report does not replace "program"
  // here.
  EXPECT_EQ(r.sockets[1].first.step, "program");
  // Still active, so the verify meets the unprogrammed page too.
  bool verifyReported = false;
  // Mask bits count parts, which run opposite to the sockets: socket n is part kSockets - n.
  // Socket 2 is part 2, hence 1 << 2 = 0x4, and the equality also demands that no other socket is
  // in that report.
  for (const FailureReport& f : r.reports) verifyReported = verifyReported || (f.step == "verify" && f.mask == 0x4);
  EXPECT_TRUE(verifyReported);
  for (unsigned n : {1u, 3u, 4u}) {
    EXPECT_TRUE(r.sockets[n - 1].passed) << n;
    EXPECT_EQ(SkipMismatch(*run, n), "");
  }
}

// This job gives no "settings", and the module ends initialize with a host error. Such an error
// names no socket, so it is charged to each populated one.
TEST(Job, AHostErrorFailsEverySocketAndStillEndsTheModule) {
  auto run = RunJson(R"({"image": {"pattern": "fill", "blocks": 1}, "sockets": {"1": {}, "2": {}},
      "operations": ["program"]})");
  const JobResult& r = run->Result();
  ASSERT_EQ(r.errors.size(), 1u);
  EXPECT_EQ(r.errors[0].step, "initialize");
  EXPECT_EQ(r.errors[0].code, 553u);
  for (unsigned n : {1u, 2u}) {
    ASSERT_TRUE(r.sockets[n - 1].failed);
    EXPECT_EQ(r.sockets[n - 1].first.step, "initialize");
    EXPECT_NE(r.sockets[n - 1].first.reason.find("host error 553"), std::string::npos);
  }
  // The error came from the module, so the runner's own error text stays empty, and destroy must
  // still run and return 0.
  EXPECT_TRUE(r.toolError.empty());
  EXPECT_EQ(r.steps.back().step, "destroy");
  EXPECT_EQ(r.steps.back().result, 0);
  for (unsigned dut = 0; dut < kSockets; ++dut) EXPECT_EQ(run->Rig().Nand(dut).StoredPages(), 0u);
}

// The part has 4,096 blocks, so 4,096 - 4,000 leaves logical blocks 0 to 95. The image's 97 blocks
// end at block 96, one too far.
TEST(Job, AnImageBeyondTheSchemesLastBlockFailsBeforeAnythingIsWritten) {
  // 4,000 allowed bad blocks leave the skip scheme 96 logical blocks.
  auto run = RunJson(R"({"settings": {"Bad block handling type": 1, "BB: max allowed": 4000},
      "image": {"pattern": "fill", "blocks": 97, "value": 0},
      "sockets": {"1": {}, "4": {}}, "operations": ["erase", "program", "verify"]})");
  const JobResult& r = run->Result();
  for (unsigned n : {1u, 4u}) {
    ASSERT_TRUE(r.sockets[n - 1].failed);
    EXPECT_EQ(r.sockets[n - 1].first.step, "initialize");
    EXPECT_NE(r.sockets[n - 1].first.reason.find("only blocks 0 to 95"), std::string::npos)
        << r.sockets[n - 1].first.reason;
  }
  // An empty operation list is stricter than no stored pages: it shows that the listed erase did
  // not start either.
  for (unsigned dut = 0; dut < kSockets; ++dut) EXPECT_TRUE(run->Rig().Nand(dut).Ops().empty());
}

// Program runs without an erase here because fresh parts are already erased. The read returns
// blocks in logical order, so each socket's data equals the image whatever its bad blocks are.
TEST(Job, ReadBringsBackEachSocketsImageThroughItsScheme) {
  auto run = RunJson(FaultJob("{}", R"(["program", "read"])"));
  const JobResult& r = run->Result();
  ASSERT_TRUE(r.AllPassed());
  for (unsigned n = 1; n <= kSockets; ++n) EXPECT_TRUE(ReadBackBytes(*run, n) == ImageBytes(*run)) << n;
  TempDir dir;
  const BlockRange range{0, run->ImageBlocks() - 1};
  const std::vector<DumpFile> files = WriteDumps(*run, dir.Path(), &range);
  // Each socket gives two files once a read has run: the raw array and the data read back.
  ASSERT_EQ(files.size(), 2 * kSockets);
  EXPECT_TRUE(files[1].readBack);
  // EXPECT_TRUE on the comparison keeps the page bytes out of the failure message, which EXPECT_EQ
  // would print.
  EXPECT_TRUE(ReadBytes(files[1].path) == ImageBytes(*run));
}

// A socket left out of the job (1 and 3) and one given as null (4) are both empty. They have
// `populated` false and do not keep AllPassed from being true.
TEST(Job, EmptySocketsAreLeftAloneAndDoNotCount) {
  auto run = RunJson(R"({"settings": {"Bad block handling type": 1}, "image": {"pattern": "random", "blocks": 2},
      "sockets": {"2": {}, "4": null}, "operations": ["erase", "program", "verify"]})");
  const JobResult& r = run->Result();
  EXPECT_TRUE(r.AllPassed());
  EXPECT_TRUE(r.sockets[1].passed);
  for (unsigned n : {1u, 3u, 4u}) EXPECT_FALSE(r.sockets[n - 1].populated);
  // Parts 0, 1 and 3 are sockets 4, 3 and 1; part 2, socket 2, is the one that works.
  for (unsigned dut : {0u, 1u, 3u}) EXPECT_TRUE(run->Rig().Nand(dut).Ops().empty()) << dut;
  EXPECT_EQ(SkipMismatch(*run, 2), "");
  EXPECT_NE(SummaryTable(*run).find("3       empty"), std::string::npos) << SummaryTable(*run);
}

}  // namespace
}  // namespace nandjob_test

namespace nandjob_test {
namespace {

// Stands in for a module that misbehaves towards the host during one step.
class Misconduct : public Observer {
 public:
  Misconduct(const char* step, bool leak) : m_step(step), m_leak(leak) {}
  // Acts through the host's own memory calls, as a module would, and only in the chosen step.
  void StepBegin(const std::string& step) override {
    if (step != m_step) return;
    sim::SimHost& host = run->Rig().Host();
    if (m_leak) {
      // The returned pointer is dropped on purpose, so the block is still allocated when the job
      // ends.
      host.MemAlloc(64);
    } else {
      // A real address, but one that MemAlloc did not hand out.
      static uint8_t notOurs[16];
      host.MemFree(notOurs);
    }
  }
  // Not owned. JobRun takes the observer in its constructor, so this can be set only afterwards,
  // and must be set before Run().
  JobRun* run = nullptr;

 private:
  std::string m_step;
  bool m_leak;
};

// The parts are faultless in both rounds, so the notes alone must turn the job's verdict to
// failed.
TEST(Job, WhatTheStandInsFlagFailsAJobWhoseSocketsAllPassed) {
  for (const bool leak : {true, false}) {
    Misconduct conduct("verify", leak);
    JobRun run(Prepare(ParseJob(FaultJob("{}", R"(["program", "verify"])"), "")), &conduct);
    conduct.run = &run;
    const JobResult& r = run.Run();
    for (const SocketResult& s : r.sockets) {
      if (s.populated) {
        EXPECT_TRUE(s.passed) << s.socket;
      }
    }
    ASSERT_FALSE(r.notes.empty()) << leak;
    EXPECT_NE(r.notes[0].find(leak ? "left 1 host memory block" : "host"), std::string::npos) << r.notes[0];
    EXPECT_FALSE(r.AllPassed()) << leak;
    // Every populated socket passed, so this "false" does not come from a socket's entry.
    EXPECT_NE(ReportJson(run, {}).find("\"passed\": false"), std::string::npos);
  }
}

// Socket 2's part writes its on-chip ECC on blocks 0-3: its check bytes
// stand where the image has other spare bytes, so the verify passes there
// only when the engine leaves the spare out ("Hardware ECC").
TEST(Job, APartsOnChipEccFailsTheVerifyThatComparesTheSpare) {
  // Socket 1 has no on-chip ECC and passes in both rounds, which shows that the setting matters
  // only to socket 2.
  for (const bool hardwareEcc : {false, true}) {
    SCOPED_TRACE(hardwareEcc);
    const std::string settings =
        hardwareEcc ? R"({"Bad block handling type": 1, "Hardware ECC": 1})" : R"({"Bad block handling type": 1})";
    auto run = RunJson(R"({"settings": )" + settings + R"(,
      "image": {"pattern": "random", "blocks": 4, "seed": 3},
      "sockets": {"1": {}, "2": {"on_chip_ecc": ["0:3"]}}, "operations": ["program", "verify"]})");
    const JobResult& r = run->Result();
    EXPECT_TRUE(r.sockets[0].passed);
    if (hardwareEcc) {
      EXPECT_TRUE(r.sockets[1].passed) << r.sockets[1].first.reason;
    } else {
      ASSERT_TRUE(r.sockets[1].failed);
      EXPECT_EQ(r.sockets[1].first.step, "verify");
      EXPECT_EQ(r.sockets[1].first.report, "VERIFY");
    }
  }
}

// The job sizes the host's work space and heap.
TEST(Job, TheHostsWorkSpaceAndMemoryAreTheJobs) {
  auto run = RunJson(R"({"settings": {"Bad block handling type": 1}, "host": {"work_space": 33791},
      "sockets": {"1": {}}, "operations": ["erase"]})");
  EXPECT_TRUE(run->Result().AllPassed());
  EXPECT_EQ(run->Rig().Host().WorkSpaceSize(), 33791u);

  // No heap at all: the module's first allocation fails with its own error.
  auto none = RunJson(R"({"settings": {"Bad block handling type": 1}, "host": {"memory": 0},
      "sockets": {"1": {}}, "operations": ["erase"]})");
  // The job asks only for an erase and has no image, yet the module still needs heap to get
  // started.
  const JobResult& r = none->Result();
  ASSERT_FALSE(r.errors.empty());
  EXPECT_EQ(r.errors[0].code, 553u);
  EXPECT_FALSE(r.AllPassed());
}

// What JobInfoGet tells the module while each step runs.
class HostOps : public Observer {
 public:
  // Reads the value as the step begins, so the runner has to set the host's operation before it
  // calls the observer.
  void StepBegin(const std::string& step) override { seen[step] = run->Rig().Host().JobInfoGet()->host_op; }
  JobRun* run = nullptr;
  std::map<std::string, uint32_t> seen;
};

TEST(Job, TheHostsOperationIsTheOneThatRuns) {
  HostOps ops;
  JobRun run(
      Prepare(ParseJob(FaultJob("{}", R"(["id_check", "erase", "blank_check", "program", "verify", "read"])"), "")),
      &ops);
  ops.run = &run;
  ASSERT_TRUE(run.Run().AllPassed());
  const std::map<std::string, uint32_t> want = {
      {"start", HOST_OP_PROGRAM},      {"initialize", HOST_OP_PROGRAM}, {"power_up", HOST_OP_PROGRAM},
      {"id_check", HOST_OP_NONE},      {"erase", HOST_OP_NONE},         {"blank_check", HOST_OP_NONE},
      {"program", HOST_OP_PROGRAM},    {"verify", HOST_OP_VERIFY},      {"read", HOST_OP_READ},
      {"power_down", HOST_OP_PROGRAM}, {"destroy", HOST_OP_PROGRAM}};
  // Comparing whole maps also pins which steps ran, though not their order, since the map sorts by
  // name.
  EXPECT_EQ(ops.seen, want);
}

}  // namespace
}  // namespace nandjob_test

namespace nandjob_test {
namespace {

struct AbortCase {
  const char* op;
  const char* ops;  // the job's operations, the aborted one last
};

void PrintTo(const AbortCase& c, std::ostream* os) { *os << c.op; }

class AbortAt : public ::testing::TestWithParam<AbortCase> {};

// The last row each part was addressed at when a step ended.
class LastRows : public Observer {
 public:
  // Indexed by part, not by socket. A later step of the same name would overwrite the row.
  void StepEnd(const StepResult& step) override {
    for (unsigned dut = 0; dut < kSockets; ++dut) rows[step.step][dut] = run->Rig().Nand(dut).OpRow();
  }
  JobRun* run = nullptr;
  std::map<std::string, std::array<uint32_t, kSockets>> rows;
};

// Block 4 is logical for all but erase, so the sockets meet it on different
// physical blocks; each finishes that block and touches nothing after it.
TEST_P(AbortAt, StopsEverySocketAfterTheGivenBlock) {
  // Logical block 4 is physical block 5 on socket 1 (2 is bad), 4 on socket 2, and 6 on socket 4
  // (4 and 5 are bad).
  const AbortCase& c = GetParam();
  LastRows last;
  JobRun run(Prepare(ParseJob(std::string(R"({"settings": {"Bad block handling type": 1},
      "image": {"pattern": "random", "blocks": 8, "seed": 3},
      "sockets": {"1": {"factory_bad_blocks": [2]}, "2": {}, "4": {"factory_bad_blocks": [4, 5]}},
      "operations": )") + c.ops + R"(, "abort": {"operation": ")" +
                                  c.op + R"(", "block": 4}})",
                              "")),
             &last);
  last.run = &run;
  const JobResult& r = run.Run();
  EXPECT_TRUE(r.toolError.empty()) << r.toolError;
  // The aborted operation is third from the end because power_down and destroy still follow it.
  ASSERT_EQ(r.steps[r.steps.size() - 3].step, c.op);
  EXPECT_EQ(r.steps[r.steps.size() - 3].result, OP_ABORTED);
  const bool erase = std::string(c.op) == "erase";
  for (unsigned n : {1u, 2u, 4u}) {
    const SocketResult& s = r.sockets[n - 1];
    ASSERT_TRUE(s.failed) << n;
    EXPECT_EQ(s.first.step, c.op) << n;
    EXPECT_NE(s.first.reason.find("(aborted)"), std::string::npos) << s.first.reason;
    const std::vector<uint32_t>& bad = run.Desc().sockets[n - 1].factoryBad;
    const uint32_t target = erase ? 4 : SkipPhys(bad, 4);
    // Erase leaves socket 4's bad block 4 out and ends on block 3 there.
    const uint32_t end = erase && n == 4 ? 3 : target;
    const sim::SimNand& nand = run.Rig().Nand(kSockets - n);
    // A row counts pages through the whole part, so dividing by the pages per block gives the
    // physical block.
    EXPECT_EQ(last.rows[c.op][kSockets - n] / kPagesPerBlock, end) << n;
    if (erase || std::string(c.op) == "program") {
      std::set<uint32_t> worked;  // blocks the step programmed or erased
      for (const sim::NandOp& o : nand.Ops())
        if ((o.kind == sim::NandOp::kErase) == erase) worked.insert(o.row / kPagesPerBlock);
      ASSERT_FALSE(worked.empty()) << n;
      // The set is sorted, so its last element is the highest block worked on.
      EXPECT_EQ(*worked.rbegin(), end) << n;
    }
    if (std::string(c.op) == "program") {
      // One program of each page shows that the abort waited for the end of the block and that
      // nothing was written twice.
      for (unsigned p = 0; p < kPagesPerBlock; ++p) EXPECT_EQ(nand.ProgramCount(target, p), 1u) << n << " " << p;
    }
  }
}

// Verify and read need a complete program step before them; blank_check needs none, as fresh parts
// are blank.
INSTANTIATE_TEST_SUITE_P(Abort, AbortAt,
                         ::testing::Values(AbortCase{"erase", R"(["erase"])"},
                                           AbortCase{"blank_check", R"(["blank_check"])"},
                                           AbortCase{"program", R"(["erase", "program"])"},
                                           AbortCase{"verify", R"(["program", "verify"])"},
                                           AbortCase{"read", R"(["program", "read"])"}),
                         [](const ::testing::TestParamInfo<AbortCase>& i) { return std::string(i.param.op); });

// An abort that is asked for but not reached sets `toolError`, so a job with a wrong block number
// can't pass as if it had tested the abort.
TEST(Abort, OneThatNeverComesIsTheRunnersFault) {
  // The image ends at block 7, so the program never reaches block 9.
  auto run = RunJson(R"({"settings": {"Bad block handling type": 1}, "image": {"pattern": "fill", "blocks": 8},
      "sockets": {"1": {}}, "operations": ["program"], "abort": {"operation": "program", "block": 9}})");
  EXPECT_NE(run->Result().toolError.find("abort at block 9 of program never came"), std::string::npos)
      << run->Result().toolError;
  EXPECT_FALSE(run->Result().AllPassed());
}

}  // namespace
}  // namespace nandjob_test
