// The shipped examples, run through the library the tool is made of: what
// the parts hold, what the dumps and the report say, and the exit status.
#include <nlohmann/json.hpp>

#include <map>
#include <set>

#include "bbm/BadBlockMgr.h"
#include "nandjob_fixture.h"
#include "tools/nandjob/Cli.h"
#include "tools/nandjob/Report.h"

namespace nandjob_test {
namespace {

using nlohmann::json;

class LastProgress : public Observer {
 public:
  void Progress(const std::string& step, uint32_t done, uint32_t total) override { seen[step] = {done, total}; }
  std::map<std::string, std::pair<uint32_t, uint32_t>> seen;
};

TEST(Examples, Skip4PassesOnFourSocketsWithTheImageAroundEachSocketsBadBlocks) {
  LastProgress progress;
  JobRun run(Prepare(Example("skip4.json")), &progress);
  const JobResult& r = run.Run();
  EXPECT_TRUE(r.AllPassed());
  EXPECT_TRUE(r.reports.empty());
  EXPECT_TRUE(r.notes.empty()) << ::testing::PrintToString(r.notes);
  for (unsigned n = 1; n <= kSockets; ++n) {
    const SocketResult& s = r.sockets[n - 1];
    EXPECT_TRUE(s.passed) << n;
    std::vector<uint32_t> factory = run.Desc().sockets[n - 1].factoryBad;
    std::sort(factory.begin(), factory.end());
    EXPECT_EQ(s.badBlocks, factory) << "socket " << n;
    EXPECT_EQ(SkipMismatch(run, n), "");
  }
  // The example has factory bad blocks inside the image's span, so skipping matters.
  EXPECT_FALSE(run.Desc().sockets[1].factoryBad.empty());
  EXPECT_EQ(progress.seen["erase"], std::make_pair(kBlocks, kBlocks));
  EXPECT_EQ(progress.seen["program"], std::make_pair(run.ImageBlocks(), run.ImageBlocks()));
}

TEST(Examples, DumpsHoldEachSocketsArrayPageThenSpareInPhysicalOrder) {
  JobRun run(Prepare(Example("skip4.json")));
  ASSERT_TRUE(run.Run().AllPassed());
  TempDir dir;
  const std::vector<DumpFile> files = WriteDumps(run, dir.Path(), nullptr);
  ASSERT_EQ(files.size(), kSockets);
  const std::vector<uint8_t> image = ImageBytes(run);
  for (const DumpFile& f : files) {
    const std::vector<uint32_t>& bad = run.Desc().sockets[f.socket - 1].factoryBad;
    // Default range: block 0 to the highest block holding data on any socket.
    uint32_t highest = 0;
    for (unsigned n = 1; n <= kSockets; ++n)
      highest = std::max(highest, SkipPhys(run.Desc().sockets[n - 1].factoryBad, run.ImageBlocks() - 1));
    EXPECT_EQ(f.firstBlock, 0u);
    EXPECT_EQ(f.blocks, highest + 1);
    const std::vector<uint8_t> dump = ReadBytes(f.path);
    ASSERT_EQ(dump.size(), uint64_t{f.blocks} * kBlockBytes);
    for (uint32_t b = 0; b < run.ImageBlocks(); ++b) {
      const uint64_t at = uint64_t{SkipPhys(bad, b)} * kBlockBytes;
      EXPECT_TRUE(std::equal(image.begin() + static_cast<long>(uint64_t{b} * kBlockBytes),
                             image.begin() + static_cast<long>(uint64_t{b + 1} * kBlockBytes),
                             dump.begin() + static_cast<long>(at)))
          << "socket " << f.socket << " logical block " << b;
    }
    for (uint32_t b : bad)  // the factory mark: spare byte 0 of page 0
      EXPECT_EQ(dump[static_cast<size_t>(uint64_t{b} * kBlockBytes + kMainBytes)], 0x00) << b;
  }
  // A given range starts the file at its first block.
  TempDir part;
  const BlockRange range{2, 3};
  const std::vector<DumpFile> two = WriteDumps(run, part.Path(), &range);
  ASSERT_EQ(two.size(), kSockets);
  const std::vector<uint8_t> s3 = ReadBytes(two[2].path);
  ASSERT_EQ(s3.size(), 2 * kBlockBytes);
  const std::vector<uint8_t> page = run.Rig().Nand(1).RawPage(2, 0);
  EXPECT_TRUE(std::equal(page.begin(), page.end(), s3.begin()));
}

TEST(Examples, ProgramFailureFailsThatSocketOnlyAndTheOthersHoldTheImage) {
  JobRun run(Prepare(Example("program_fail.json")));
  const JobResult& r = run.Run();
  EXPECT_FALSE(r.AllPassed());
  const SocketResult& bad = r.sockets[1];
  ASSERT_TRUE(bad.failed);
  EXPECT_EQ(bad.first.step, "program");
  EXPECT_EQ(bad.first.report, "PROGRAM");
  EXPECT_EQ(bad.first.address, 2u << 12 | 5);
  for (unsigned n : {1u, 3u, 4u}) {
    EXPECT_TRUE(r.sockets[n - 1].passed) << n;
    EXPECT_EQ(SkipMismatch(run, n), "");
  }
}

TEST(Examples, VerifyJobReadsBackTheDumpsOfTheSkipJob) {
  TempDir dir;
  {
    JobRun skip(Prepare(Example("skip4.json")));
    ASSERT_TRUE(skip.Run().AllPassed());
    WriteDumps(skip, dir / "dumps", nullptr);
  }
  WriteText(dir / "verify_dumps.json", ReadText(Example("verify_dumps.json")));
  {
    JobRun verify(Prepare(dir / "verify_dumps.json"));
    const JobResult& r = verify.Run();
    EXPECT_TRUE(r.AllPassed());
    std::vector<uint32_t> bad = verify.Desc().sockets[1].factoryBad;
    EXPECT_TRUE(bad.empty());  // the marks come from the dump alone
    EXPECT_EQ(r.sockets[1].badBlocks, (std::vector<uint32_t>{3, 5}));
  }
  // One flipped bit in socket 3's copy of logical block 2, page 7.
  std::vector<uint8_t> s3 = ReadBytes(dir / "dumps/socket3.bin");
  s3[static_cast<size_t>(2 * kBlockBytes + 7 * kPageBytes + 100)] ^= 0x10;
  std::ofstream(dir / "dumps/socket3.bin", std::ios::binary)
      .write(reinterpret_cast<const char*>(s3.data()), static_cast<std::streamsize>(s3.size()));
  JobRun verify(Prepare(dir / "verify_dumps.json"));
  const JobResult& r = verify.Run();
  ASSERT_TRUE(r.sockets[2].failed);
  EXPECT_EQ(r.sockets[2].first.step, "verify");
  EXPECT_EQ(r.sockets[2].first.report, "VERIFY");
  EXPECT_EQ(r.sockets[2].first.address >> 12, 2u);
  for (unsigned n : {1u, 2u, 4u}) EXPECT_TRUE(r.sockets[n - 1].passed) << n;
}

// The same Skip job on every board FPGA class: each data path must leave the
// parts identical; on the streamed board the image must arrive by the stream.
class FpgaClass : public ::testing::TestWithParam<const char*> {};

TEST_P(FpgaClass, SkipJobLeavesEverySocketHoldingTheImage) {
  const std::string fpga = GetParam();
  auto run = RunJson(R"({"settings": {"Bad block handling type": 1},
      "image": {"pattern": "random", "blocks": 3, "seed": 5}, "fpga": ")" +
                     fpga + R"(",
      "sockets": {"1": {"factory_bad_blocks": [1]}, "2": {}, "3": {"factory_bad_blocks": [0]}, "4": {"factory_bad_blocks": [2, 3]}},
      "operations": ["erase", "blank_check", "program", "verify"]})");
  const JobResult& r = run->Result();
  // Block 0 is the one the skip scheme cannot skip.
  ASSERT_TRUE(r.sockets[2].failed);
  EXPECT_EQ(r.sockets[2].first.step, "power_up");
  for (unsigned n : {1u, 2u, 4u}) {
    EXPECT_TRUE(r.sockets[n - 1].passed) << n << ": " << r.sockets[n - 1].first.reason;
    EXPECT_EQ(SkipMismatch(*run, n), "");
  }
  EXPECT_TRUE(run->Rig().Nand(1).Ops().empty());  // socket 3 was switched off
  EXPECT_EQ(run->Streamed(), fpga == "streamed");
  if (fpga == "streamed") {
    EXPECT_GE(run->Rig().Host().StreamBytesRead(), 3 * kBlockBytes);
  }
  EXPECT_TRUE(r.notes.empty()) << ::testing::PrintToString(r.notes);
}

INSTANTIATE_TEST_SUITE_P(Examples, FpgaClass,
                         ::testing::Values("standard", "accelerated", "accelerated-nibbles", "streamed"),
                         [](const ::testing::TestParamInfo<const char*>& i) {
                           std::string n = i.param;
                           n.erase(std::remove(n.begin(), n.end(), '-'), n.end());
                           return n;
                         });

int Cli(const CliOptions& o, std::string* err = nullptr) {
  std::FILE* out = std::tmpfile();
  std::FILE* e = std::tmpfile();
  const int status = RunCli(o, out, e, false);
  if (err != nullptr) {
    std::rewind(e);
    char buf[4096];
    const size_t n = std::fread(buf, 1, sizeof(buf), e);
    err->assign(buf, n);
  }
  std::fclose(out);
  std::fclose(e);
  return status;
}

TEST(Cli, ReportAndDumpsOfAPassingAndAFailingJob) {
  TempDir dir;
  CliOptions o;
  o.job = Example("skip4.json");
  o.report = dir / "pass.json";
  o.dumpDir = dir / "dumps";
  EXPECT_EQ(Cli(o), kExitPassed);
  const json pass = json::parse(ReadText(o.report));
  EXPECT_TRUE(pass["passed"].get<bool>());
  ASSERT_EQ(pass["sockets"].size(), kSockets);
  for (const json& s : pass["sockets"]) EXPECT_TRUE(s["passed"].get<bool>());
  EXPECT_EQ(pass["dumps"].size(), kSockets);
  EXPECT_EQ(pass["sockets"][1]["bad_blocks"], json::parse("[3, 5]"));

  o.job = Example("program_fail.json");
  o.report = dir / "fail.json";
  o.dumpDir.clear();
  EXPECT_EQ(Cli(o), kExitFailed);
  const json fail = json::parse(ReadText(o.report));
  EXPECT_FALSE(fail["passed"].get<bool>());
  const json& f = fail["sockets"][1]["first_failure"];
  EXPECT_EQ(f["step"], "program");
  EXPECT_EQ(f["report"], "PROGRAM");
  EXPECT_EQ(f["block"], 2);
  EXPECT_EQ(f["page"], 5);
  ASSERT_EQ(fail["failure_reports"].size(), 1u);
  EXPECT_EQ(fail["failure_reports"][0]["sockets"], json::parse("[2]"));

  // Nothing but the finished files: no temporary left behind.
  for (const std::string& p : dir.Files()) EXPECT_EQ(p.find(".tmp."), std::string::npos) << p;
}

TEST(Cli, AReportThatCannotBeWrittenIsAToolFailureAndLeavesNoFile) {
  TempDir dir;
  CliOptions o;
  o.job = Example("skip4.json");
  o.report = dir / "missing/report.json";
  std::string err;
  EXPECT_EQ(Cli(o, &err), kExitTool);
  EXPECT_NE(err.find("missing/report.json"), std::string::npos) << err;
  EXPECT_TRUE(dir.Files().empty());
}

// Every scheme the module registers has its ready job and its row in
// docs/schemes.md (in id order), and every job and row names a registered
// scheme, so a family that lands without either is caught here. A row's unit
// is a file in bbm/, so a reader of the row finds the code.
TEST(Examples, EveryRegisteredSchemeHasAReadyJobAndADocsRow) {
  std::set<uint32_t> registered;
  for (int i = 0; i < BadBlockMgr::iNumBBQEntries; ++i) {
    void* id = nullptr;
    if (BadBlockMgr::BBQ_Ptrs[i] != nullptr && BadBlockMgr::BBQ_Ptrs[i](BadBlockMgr::BBQ_UNIQUE_ID, &id))
      registered.insert(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(id)));
  }
  ASSERT_FALSE(registered.empty());
  std::set<uint32_t> jobs;
  for (const auto& e : std::filesystem::directory_iterator(Example("schemes"))) {
    const std::string stem = e.path().stem().string();
    if (e.path().extension() == ".json" && !stem.empty() &&
        std::all_of(stem.begin(), stem.end(), [](char c) { return c >= '0' && c <= '9'; }))
      jobs.insert(static_cast<uint32_t>(std::stoul(stem)));
  }
  EXPECT_EQ(jobs, registered);
  std::set<uint32_t> rows;
  std::istringstream docs(ReadText(Example("../docs/schemes.md")));
  long last = -1;
  for (std::string line; std::getline(docs, line);) {
    if (line.size() < 3 || line.compare(0, 2, "| ") != 0 || line[2] < '0' || line[2] > '9') continue;
    const long id = std::stol(line.substr(2));
    EXPECT_GT(id, last) << "docs/schemes.md: row " << id << " out of id order";
    last = id;
    rows.insert(static_cast<uint32_t>(id));
    // The unit column names the scheme's file: `folder/Name` for bbm/folder/Name.cpp.
    const size_t open = line.find('`');
    const size_t close = open == std::string::npos ? open : line.find('`', open + 1);
    ASSERT_NE(close, std::string::npos) << "docs/schemes.md: row " << id << " names no unit";
    const std::string unit = line.substr(open + 1, close - open - 1);
    EXPECT_TRUE(std::filesystem::is_regular_file(Example("../bbm/" + unit + ".cpp")))
        << "docs/schemes.md: row " << id << " names unit " << unit << ", which is no file in bbm/";
  }
  EXPECT_EQ(rows, registered);
}

}  // namespace
}  // namespace nandjob_test
