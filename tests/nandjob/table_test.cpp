// The result table: each report's address named as its kind has it (the
// physical block beside a logical one), host errors on one line, sockets the
// module switched off without a report, and the module's warnings.
#include "nandjob_fixture.h"
#include "tools/nandjob/Report.h"

namespace nandjob_test {
namespace {

// Socket 2 has physical block 1 bad, so its logical block n >= 1 is physical n + 1.
std::string Job(const std::string& faults, const std::string& ops, const std::string& fpga = "accelerated") {
  return R"({"settings": {"Bad block handling type": 1}, "image": {"pattern": "random", "blocks": 4, "seed": 3},
    "fpga": ")" +
         fpga + R"(", "sockets": {"1": {}, "2": {"factory_bad_blocks": [1], "faults": )" + faults +
         R"(}, "4": {"factory_bad_blocks": [2]}}, "operations": )" + ops + "}";
}

std::string Row(const std::string& table, unsigned socket) {
  const std::string start = "\n" + std::to_string(socket) + " ";
  const size_t at = table.find(start);
  if (at == std::string::npos) return "";
  return table.substr(at + 1, table.find('\n', at + 1) - at - 1);
}

struct RowCase {
  const char* name;
  std::string job;
  const char* socket2;  // in socket 2's row
};

void PrintTo(const RowCase& c, std::ostream* os) { *os << c.name; }

class TableRow : public ::testing::TestWithParam<RowCase> {};

TEST_P(TableRow, NamesTheFailureAsItsKindHasIt) {
  const RowCase& c = GetParam();
  auto run = RunJson(c.job);
  const std::string table = SummaryTable(*run);
  EXPECT_NE(Row(table, 2).find(c.socket2), std::string::npos) << table;
  EXPECT_NE(Row(table, 1).find("pass"), std::string::npos) << table;
}

const char kAll[] = R"(["erase", "blank_check", "program", "verify"])";

INSTANTIATE_TEST_SUITE_P(
    Table, TableRow,
    ::testing::Values(
        RowCase{"ProgramLogicalWithPhysical", Job(R"({"program_fail": [{"block": 3, "page": 17}]})", kAll),
                "program: PROGRAM at 0x00002011 (logical block 2, page 17; physical block 3)"},
        RowCase{"VerifyLogicalWithPhysical",
                Job(R"({"read_flips": [{"block": 4, "page": 7, "bits": [100]}]})", R"(["program", "verify"])"),
                "verify: VERIFY at 0x00003007 (logical block 3, page 7; physical block 4)"},
        RowCase{"BlankCheckLogicalWithPhysical", Job(R"({"read_flips": [{"block": 2, "page": 3, "bits": [9]}]})", kAll),
                "blank_check: BLANK_CHECK at 0x00001003 (logical block 1, page 3; physical block 2)"},
        RowCase{"ErasePhysical", Job(R"({"erase_fail": [3]})", kAll), "erase: ERASE at 0x00003000 (physical block 3)"}),
    [](const ::testing::TestParamInfo<RowCase>& i) { return std::string(i.param.name); });

TEST(Table, AHostErrorIsOneLineWithCodeFileLineAndText) {
  auto run = RunJson(R"({"image": {"pattern": "fill", "blocks": 1}, "sockets": {"2": {}}, "operations": ["program"]})");
  ASSERT_EQ(run->Result().errors.size(), 1u);
  const HostErrorInfo& e = run->Result().errors[0];
  const std::string row = Row(SummaryTable(*run), 2);
  EXPECT_NE(row.find(HostErrorText(e)), std::string::npos) << row;
  EXPECT_NE(row.find(e.file + ", line " + std::to_string(e.line) + "): " + e.text), std::string::npos) << row;
}

// Stands in for a module that switches a socket off without reporting it.
class SwitchOff : public Observer {
 public:
  void StepEnd(const StepResult& step) override {
    if (step.step == "power_up") run->Rig().Host().SocketStateSet(SOCKET_OFF, 4);
  }
  JobRun* run = nullptr;
};

TEST(Table, ASocketOffAfterPowerUpFailedThereAndNotLater) {
  SwitchOff off;
  JobRun run(Prepare(ParseJob(Job("{}", kAll), "")), &off);
  off.run = &run;
  const JobResult& r = run.Run();
  ASSERT_TRUE(r.sockets[3].failed);
  EXPECT_FALSE(r.sockets[3].passed);
  EXPECT_EQ(r.sockets[3].first.step, "power_up");
  EXPECT_NE(Row(SummaryTable(run), 4)
                .find("FAIL    0          power_up: switched off by the module without a failure report"),
            std::string::npos)
      << SummaryTable(run);
  EXPECT_TRUE(r.sockets[0].passed);
  EXPECT_FALSE(r.AllPassed());
}

TEST(Table, TheStreamedClassWarningOfTheUncheckedImageMarksStandsInTheSummary) {
  for (const char* fpga : {"streamed", "accelerated"}) {
    auto run = RunJson(Job("{}", R"(["program", "verify"])", fpga));
    ASSERT_TRUE(run->Result().AllPassed()) << fpga;
    const std::string table = SummaryTable(*run);
    const bool shown =
        table.find("\nwarning: WARNNING: Rushgate can't fully support checking BB mark within data file\n") !=
        std::string::npos;
    EXPECT_EQ(shown, std::string(fpga) == "streamed") << table;
  }
}

}  // namespace
}  // namespace nandjob_test
