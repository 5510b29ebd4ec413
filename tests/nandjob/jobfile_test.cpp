// Job files: what a setting value means, how sockets are numbered, and the
// message, exit status and untouched output of every kind of bad file.
#include <cstdio>

#include "nandjob_fixture.h"
#include "tools/nandjob/Cli.h"

namespace nandjob_test {
namespace {

// A job with nothing wrong in it, for tests whose mistake lies in the command line options. It has
// to stay acceptable to the parser: if the job itself were refused, the --blocks cases would see a
// message about some other field.
const char kGood[] = R"({"settings": {"Bad block handling type": 1},
  "image": {"pattern": "fill", "blocks": 2, "value": "0x5A"},
  "sockets": {"1": {}}, "operations": ["program"]})";

// A string counts as a number when "0x" is followed by at least one digit and hexadecimal digits
// alone; other strings stay text. A hexadecimal value wider than 32 bits does not fall back to
// text but is refused, as the SettingHexTooWide case below checks.
TEST(JobFile, SettingValuesAreNumbersHexNumbersOrText) {
  const JobSpec job = ParseJob(R"({"settings": {"a": 7, "b": "0x1F", "c": "fast", "d": "0xG1", "e": "0x"},
      "sockets": {"1": {}}, "operations": ["erase"]})",
                               "");
  // The test stops here if the count is off, as the lookups below would then only add follow-on
  // failures.
  ASSERT_EQ(job.settings.size(), 5u);
  // Looks a setting up by name, so the checks do not depend on the order in which the parser
  // stores them. It returns a copy, which lets the fallback below return a temporary.
  auto find = [&](const char* name) {
    for (const Setting& s : job.settings)
      if (s.name == name) return s;
    // ADD_FAILURE rather than an ASSERT macro, because a fatal assertion returns void and this
    // lambda returns a Setting. The test carries on with a default Setting after the missing name
    // is recorded.
    ADD_FAILURE() << name;
    return Setting();
  };
  EXPECT_FALSE(find("a").isText);
  EXPECT_EQ(find("a").value, 7u);
  EXPECT_FALSE(find("b").isText);
  // "0x1F" is 1 * 16 + 15 = 31.
  EXPECT_EQ(find("b").value, 0x1Fu);
  EXPECT_TRUE(find("c").isText);
  EXPECT_EQ(find("c").text, "fast");
  EXPECT_TRUE(find("d").isText);  // not a hexadecimal number
  // The prefix alone has no digits, so it is kept as text and not read as zero.
  EXPECT_TRUE(find("e").isText);
}

// Two numberings meet here. Nand() and the report mask go by DUT, while r.sockets goes by operator
// socket minus 1. Operator socket 1 is therefore DUT 3 and r.sockets[0]; operator socket 3 is DUT
// 1 and r.sockets[2].
TEST(JobFile, OperatorSocketNIsDut4MinusN) {
  // The two sockets get different troubles, so that a mix-up of the numberings shows: socket 1 has
  // bad blocks it must skip and still pass, socket 3 has a block that fails to erase.
  auto run = RunJson(R"({"settings": {"Bad block handling type": 1},
      "sockets": {"1": {"factory_bad_blocks": ["7:8"]}, "3": {"faults": {"erase_fail": [9]}}},
      "operations": ["erase"]})");
  const JobResult& r = run->Result();
  EXPECT_TRUE(run->Rig().Nand(3).FactoryBad(7));
  // A "first:last" range includes its last block, so "7:8" marks two blocks.
  EXPECT_TRUE(run->Rig().Nand(3).FactoryBad(8));
  EXPECT_EQ(r.sockets[0].badBlocks, (std::vector<uint32_t>{7, 8}));
  // Socket 2 is not named in the job, which leaves it unpopulated. It still has its entry, so the
  // index of socket 3 does not shift.
  EXPECT_FALSE(r.sockets[1].populated);
  EXPECT_TRUE(r.sockets[0].passed);
  // Fatal if false, since the first failure read below means something only for a socket that
  // failed.
  ASSERT_TRUE(r.sockets[2].failed);
  EXPECT_EQ(r.sockets[2].first.report, "ERASE");
  // The failing block number sits above the low 12 bits of the address: block 9 gives 9 * 4096 =
  // 36864.
  EXPECT_EQ(r.sockets[2].first.address, 9u << 12);
  // Guards the reports[0] access below; an empty list must end the test here rather than be
  // indexed.
  ASSERT_EQ(r.reports.size(), 1u);
  EXPECT_EQ(r.reports[0].mask, 1u << 1);  // DUT 1
}

// One row of the table below. Rows are filled by position, so the field order matters, and a row
// that needs an extra file has to pass "" for blocks first. The last three fields have defaults,
// which lets most rows stop after the expected text.
struct BadCase {
  const char* name;
  // An owning string, because many rows build their job with Job(), whose result is a temporary.
  std::string job;             // job file text; "" = kGood
  // Matched as a substring, so a row may stop where the rest of the message is of no interest.
  // IntegerBeyondTheDoubleRange gives a 400-digit number and checks only its first three digits.
  const char* expect;          // in the message: the field and what is wrong
  std::string blocks = "";     // --blocks
  const char* file = nullptr;  // extra file in the job's folder, and its size
  // Sizes are chosen against 2112-byte pages and 64-page blocks. 2112 * 3 + 5 leaves 5 bytes after
  // three pages; 65 * 2112 is one page more than a block, so that file covers blocks 0 to 1. Zero
  // with a file name creates an empty file.
  size_t fileBytes = 0;
};

// Wraps members in a job that already has an image and operations. The argument must hold at least
// one member and must not start with a comma, because a comma already precedes it. It usually
// supplies "sockets" too. Rows that need another image or operation list write out the whole job
// instead.
std::string Job(const std::string& members) {
  return R"({"image": {"pattern": "fill", "blocks": 4}, "operations": ["program"], )" + members + "}";
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of BadCase.
// Without it a failing row would be printed as raw bytes instead of its name.
void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name; }

class BadJob : public ::testing::TestWithParam<BadCase> {};

// Runs one row through RunCli as a command line user would, then checks three things: the exit
// status, the text on the error stream, and that the folder holds no file beyond those the test
// put there.
TEST_P(BadJob, NamesTheFieldExitsTwoAndWritesNothing) {
  const BadCase& c = GetParam();
  TempDir dir;
  // An empty job text selects kGood, for rows whose mistake is in --blocks.
  WriteText(dir / "job.json", c.job.empty() ? kGood : c.job);
  if (c.file != nullptr) WriteText(dir / c.file, std::string(c.fileBytes, '\xFF'));
  CliOptions o;
  o.job = dir / "job.json";
  // Both outputs are requested inside the temporary folder, so that anything written in spite of
  // the bad job turns up in the listing at the end. The dump folder is also needed for the
  // --blocks rows, since a range without one is refused for that reason alone.
  o.report = dir / "report.json";
  o.dumpDir = dir / "dumps";
  o.blocks = c.blocks;
  // Temporary files capture the two streams and vanish when closed.
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  EXPECT_EQ(RunCli(o, out, err, false), kExitBadJob);
  // The stream stands at its end after RunCli has written to it. C also requires a repositioning
  // call between writing and reading the same stream.
  std::rewind(err);
  char buf[2048] = {};
  // Reads at most 2047 bytes, so the expected text and the job path must both appear within that
  // much output.
  const size_t n = std::fread(buf, 1, sizeof(buf) - 1, err);
  const std::string msg(buf, n);
  std::fclose(out);
  std::fclose(err);
  EXPECT_NE(msg.find(c.expect), std::string::npos) << msg;
  // The job file's path must appear for every row, including those whose mistake is in --blocks.
  EXPECT_NE(msg.find(o.job), std::string::npos) << msg;
  std::vector<std::string> left = dir.Files();
  // Drops the files the test itself wrote, leaving only what the run created. The extra file is
  // compared only when the row has one, as a null name cannot be joined to the folder.
  left.erase(std::remove_if(left.begin(), left.end(),
                            [&](const std::string& p) { return p == o.job || (c.file && p == dir / c.file); }),
             left.end());
  EXPECT_TRUE(left.empty()) << ::testing::PrintToString(left);
}

// The smallest "sockets" member, for rows that test something else. It has no trailing comma, so
// text appended to it starts with ", ". Rows wrap it in std::string because an array and a literal
// cannot be joined with +.
const char kSkt[] = R"("sockets": {"1": {}})";

// Names become part of the test names, so they must be unique and free of spaces and punctuation.
// Many rows sit just past a limit, to catch off-by-one checks. A page has 2112 * 8 = 16896 bits,
// so bit 16896 is the first one outside. Spare byte 62 is offset 2048 + 62 = 2110, where 2 bytes
// fit and the row gives 3. Two blocks of array data starting at block 4095 leave room for one,
// hence "blocks 4095 to 4095".
INSTANTIATE_TEST_SUITE_P(
    JobFile, BadJob,
    ::testing::Values(
        BadCase{"NotJson", R"({"settings": {)", "not valid JSON at line 1"},
        BadCase{"NotAnObject", "[1, 2]", "a job file is a JSON object"},
        BadCase{"UnknownKey", Job(std::string(kSkt) + R"(, "setings": {})"), "setings: unknown key"},
        BadCase{
            "DuplicateSetting",
            R"({"settings": {"Verify Level": 10, "Verify Level": 50}, "sockets": {"1": {}}, "operations": ["erase"]})",
            "settings.\"Verify Level\": given twice"},
        BadCase{"DuplicateSocket", Job(R"("sockets": {"1": {}, "2": {}, "1": null})"), "sockets.1: given twice"},
        BadCase{"DuplicateInAListElement",
                Job(R"("sockets": {"2": {"faults": {"program_fail": [3, {"block": 1, "page": 2, "block": 4}]}}})"),
                "sockets.2.faults.program_fail[1].block: given twice"},
        BadCase{"NumberAboveTheDoubleRange", Job(std::string(kSkt) + R"(, "settings": {"Verify Level": 1e400})"),
                "settings.\"Verify Level\": 1e400 is beyond the range of numbers"},
        BadCase{"NumberBelowTheDoubleRange", Job(R"("sockets": {"3": {"factory_bad_blocks": [4, -1e400]}})"),
                "sockets.3.factory_bad_blocks[1]: -1e400 is beyond the range of numbers"},
        BadCase{"IntegerBeyondTheDoubleRange",
                Job(std::string(kSkt) + R"(, "maps": {"program": [[0], )" + std::string(400, '9') + "]}"),
                "maps.program[1]: 999"},
        BadCase{"HostUnknownKey", Job(std::string(kSkt) + R"(, "host": {"workspace": 40000})"),
                "host.workspace: unknown key"},
        BadCase{"HostWorkSpaceNegative", Job(std::string(kSkt) + R"(, "host": {"work_space": -1})"),
                "host.work_space: expected a size in bytes"},
        BadCase{"OnChipEccPastTheDevice", Job(R"("sockets": {"2": {"on_chip_ecc": ["4000:4096"]}})"),
                "sockets.2.on_chip_ecc[0]"},
        BadCase{"SettingBool", Job(std::string(kSkt) + R"(, "settings": {"Verify Level": true})"),
                "settings.\"Verify Level\": expected a number, \"0x...\" number or text"},
        BadCase{"SettingNegative", Job(std::string(kSkt) + R"(, "settings": {"Verify Level": -1})"), "found -1"},
        BadCase{"SettingFraction", Job(std::string(kSkt) + R"(, "settings": {"Verify Level": 2.5})"), "found 2.5"},
        BadCase{"SettingHexTooWide", Job(std::string(kSkt) + R"(, "settings": {"x": "0x100000000"})"),
                "does not fit in 32 bits"},
        BadCase{"ImageMissing", R"({"image": "nothere.bin", "sockets": {"1": {}}, "operations": ["program"]})",
                "image: cannot open"},
        BadCase{"ImageNotWholePages", R"({"image": "img.bin", "sockets": {"1": {}}, "operations": ["program"]})",
                "not whole 2112-byte pages", "", "img.bin", 2112 * 3 + 5},
        BadCase{"ImageEmpty", R"({"image": {"file": "img.bin"}, "sockets": {"1": {}}, "operations": ["program"]})",
                "is empty", "", "img.bin", 0},
        BadCase{"ImageNeeded", R"({"sockets": {"1": {}}, "operations": ["erase", "verify"]})",
                "image: missing (program and verify need an image)"},
        BadCase{"PatternUnknown",
                R"({"image": {"pattern": "zebra", "blocks": 1}, "sockets": {"1": {}}, "operations": ["program"]})",
                "image.pattern: unknown pattern \"zebra\""},
        BadCase{"PatternTooLarge",
                R"({"image": {"pattern": "fill", "blocks": 4097}, "sockets": {"1": {}}, "operations": ["program"]})",
                "image.blocks: 4097 is out of range"},
        BadCase{"PatternErasedSpareOutside",
                R"({"image": {"pattern": "random", "blocks": 1, "erased_spare": [5, 64]}, "sockets": {"1": {}},
                    "operations": ["program"]})",
                "image.erased_spare[1]: 64 is out of range"},
        BadCase{"PatternNoBlocks",
                R"({"image": {"pattern": "fill", "blocks": 0}, "sockets": {"1": {}}, "operations": ["program"]})",
                "image.blocks: must be at least 1"},
        BadCase{"RegionsOverlap",
                R"({"image": {"regions": [{"blocks": "4:9", "pattern": "fill"}, {"blocks": "0:4", "pattern": "fill"}]},
                  "sockets": {"1": {}}, "operations": ["program"]})",
                "image.regions[0]: blocks 4 to 9 overlap image.regions[1] (blocks 0 to 4)"},
        BadCase{"RegionBeyondTheImage",
                R"({"image": {"blocks": 8, "regions": [{"blocks": "6:8", "pattern": "random"}]},
                  "sockets": {"1": {}}, "operations": ["program"]})",
                "image.regions[0]: blocks 6 to 8 reach beyond the image's 8 blocks"},
        BadCase{"RegionFileOverlaps",
                R"({"image": {"regions": [{"blocks": 1, "pattern": "fill"}, {"file": "img.bin"}]},
                  "sockets": {"1": {}}, "operations": ["program"]})",
                "image.regions[0]: blocks 1 to 1 overlap image.regions[1] (blocks 0 to 1)", "", "img.bin", 65 * 2112},
        BadCase{"RegionWithoutBlocks",
                R"({"image": {"regions": [{"pattern": "fill"}]}, "sockets": {"1": {}}, "operations": ["program"]})",
                "image.regions[0].blocks: missing"},
        BadCase{"RegionsEmpty", R"({"image": {"regions": []}, "sockets": {"1": {}}, "operations": ["program"]})",
                "image.regions: list at least one region"},
        BadCase{
            "RegionUnknownKey",
            R"({"image": {"regions": [{"file": "a.bin", "blocks": 3}]}, "sockets": {"1": {}}, "operations": ["program"]})",
            "image.regions[0].blocks: unknown key"},
        BadCase{"FpgaUnknown", Job(std::string(kSkt) + R"(, "fpga": "turbo")"), "fpga: unknown FPGA class \"turbo\""},
        BadCase{"SocketsMissing", Job(R"("failure_policy": "stop")"), "sockets: missing"},
        BadCase{"SocketNumber", Job(R"("sockets": {"0": {}})"), "sockets.0: sockets are numbered 1 to 4"},
        BadCase{"SocketNotObject", Job(R"("sockets": {"2": 5})"), "sockets.2: expected an object"},
        BadCase{"AllSocketsEmpty", Job(R"("sockets": {"1": null, "4": null})"), "sockets: no socket holds a part"},
        BadCase{"SocketUnknownKey", Job(R"("sockets": {"3": {"bad_blocks": [1]}})"),
                "sockets.3.bad_blocks: unknown key"},
        BadCase{"BadBlockBeyondPart", Job(R"("sockets": {"2": {"factory_bad_blocks": [1, 4096]}})"),
                "sockets.2.factory_bad_blocks[1]: 4096 is out of range"},
        BadCase{"BadBlockRangeReversed", Job(R"("sockets": {"2": {"factory_bad_blocks": ["9:3"]}})"),
                "sockets.2.factory_bad_blocks[0]: range \"9:3\" ends before it starts"},
        BadCase{"FaultUnknown", Job(R"("sockets": {"1": {"faults": {"program_fial": [1]}}})"),
                "sockets.1.faults.program_fial: unknown key"},
        BadCase{"FaultPageBeyondBlock",
                Job(R"("sockets": {"1": {"faults": {"program_fail": [{"block": 1, "page": 64}]}}})"),
                "sockets.1.faults.program_fail[0].page: 64 is out of range"},
        BadCase{"FlipBeyondPage",
                Job(R"("sockets": {"1": {"faults": {"read_flips": [{"block": 1, "page": 2, "bits": [16896]}]}}})"),
                "sockets.1.faults.read_flips[0].bits[0]: 16896 is out of range"},
        BadCase{"ArrayMissing", Job(R"("sockets": {"4": {"array": "gone.bin"}})"), "sockets.4.array: cannot open"},
        BadCase{"ArrayPastTheLastBlock", Job(R"("sockets": {"4": {"array": {"file": "a.bin", "first_block": 4095}}})"),
                "blocks 4095 to 4095", "", "a.bin", 2 * 64 * 2112},
        BadCase{"RawPastThePageEnd",
                Job(R"("sockets": {"2": {"raw": [{"block": 1, "spare": 62, "bytes": [0, 0, 0]}]}})"),
                "sockets.2.raw[0].bytes: 3 bytes from offset 2110 run past the 2112-byte page"},
        BadCase{"RawOffsetAndSpare",
                Job(R"("sockets": {"2": {"raw": [{"block": 1, "offset": 0, "spare": 0, "bytes": [0]}]}})"),
                "sockets.2.raw[0]: give \"offset\" or \"spare\", not both"},
        BadCase{"RawSpareBeyond", Job(R"("sockets": {"2": {"raw": [{"block": 1, "spare": 64, "bytes": [0]}]}})"),
                "sockets.2.raw[0].spare: 64 is out of range (0 to 63)"},
        BadCase{"RawPageRange", Job(R"("sockets": {"2": {"raw": [{"block": 1, "page": "60:64", "bytes": [0]}]}})"),
                "sockets.2.raw[0].page: range \"60:64\" goes beyond block 63"},
        BadCase{"RawHexOdd", Job(R"("sockets": {"1": {"raw": [{"block": 1, "bytes": "42 4"}]}})"),
                "sockets.1.raw[0].bytes: hexadecimal bytes come in pairs of digits"},
        BadCase{"RawHexNotHex", Job(R"("sockets": {"1": {"raw": [{"block": 1, "bytes": "4g"}]}})"),
                "sockets.1.raw[0].bytes: expected hexadecimal bytes"},
        BadCase{"RawNoBytes", Job(R"("sockets": {"1": {"raw": [{"block": 1, "bytes": []}]}})"),
                "sockets.1.raw[0].bytes: give at least one byte"},
        BadCase{"OperationsMissing", R"({"sockets": {"1": {}}})", "operations: missing"},
        BadCase{"OperationsEmpty", R"({"sockets": {"1": {}}, "operations": []})", "operations: list at least one"},
        BadCase{"OperationUnknown", R"({"sockets": {"1": {}}, "operations": ["erase", "burn"]})",
                "operations[1]: unknown operation \"burn\""},
        BadCase{"PolicyUnknown", Job(std::string(kSkt) + R"(, "failure_policy": "retry")"),
                "failure_policy: unknown policy \"retry\""},
        BadCase{"ProgramMapWithoutImage",
                R"({"sockets": {"1": {}}, "maps": {"program": ["2:9"]}, "operations": ["erase"]})",
                "maps.program[0]: the job gives no image to program"},
        BadCase{"AbortInAnOperationNotRun", Job(std::string(kSkt) + R"(, "abort": {"operation": "erase", "block": 1})"),
                "abort.operation: the job runs no erase"},
        BadCase{"AbortInIdCheck",
                R"({"sockets": {"1": {}}, "operations": ["id_check"], "abort": {"operation": "id_check", "block": 0}})",
                "abort.operation: id_check works on no block"},
        BadCase{"AbortBlockBeyondPart",
                Job(std::string(kSkt) + R"(, "abort": {"operation": "program", "block": 4096})"),
                "abort.block: 4096 is out of range"},
        BadCase{"AbortWithoutBlock", Job(std::string(kSkt) + R"(, "abort": {"operation": "program"})"),
                "abort.block: missing"},
        BadCase{"DumpRangeReversed", "", "--blocks: range \"7:2\" ends before it starts", "7:2"},
        BadCase{"DumpRangeBeyondPart", "", "--blocks: range \"0:4096\" goes beyond block 4095", "0:4096"}),
    [](const ::testing::TestParamInfo<BadCase>& i) { return std::string(i.param.name); });

// The job is good and the range is valid, so the missing dump folder is the only reason left for a
// refusal.
TEST(JobFile, BlocksWithoutDumpIsRefused) {
  TempDir dir;
  WriteText(dir / "job.json", kGood);
  CliOptions o;
  o.job = dir / "job.json";
  // Blocks 0 and 1 lie well inside the part, unlike the ranges in the table above, and dumpDir is
  // deliberately left unset.
  o.blocks = "0:1";
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  // Only the exit status is checked here; the captured streams are closed unread.
  EXPECT_EQ(RunCli(o, out, err, false), kExitBadJob);
  std::fclose(out);
  std::fclose(err);
}

}  // namespace
}  // namespace nandjob_test
