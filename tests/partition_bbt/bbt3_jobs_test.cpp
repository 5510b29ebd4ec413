// The table schemes' ready jobs through the engine and the job runner: each
// socket's tables decoded on its part, then a second job with "bad block
// detection" on the first job's dumps of the top blocks (one part blank).
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tools/nandjob/Job.h"
#include "tools/nandjob/Report.h"
#include "tools/nandjob/Runner.h"

namespace {

using namespace nandjob;
using nlohmann::json;

std::string Example(const std::string& name) { return std::string(NANDJOB_EXAMPLES) + "/" + name; }

struct TempDir {
  std::string path;
  TempDir() {
    char t[] = "/tmp/bbt3_jobs.XXXXXX";
    path = ::mkdtemp(t);
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
};

// The second job: the first job's dumps of blocks [first, 4095] on every
// socket but `blank`.
JobResult SecondJob(const std::string& example, const std::string& dir, uint32_t first, unsigned blank,
                    std::unique_ptr<JobRun>& run) {
  json job = json::parse(std::ifstream(Example(example)));
  // 2: a set the tables cannot serve is scanned for marks.
  job["settings"]["bad block detection"] = 2;
  job.erase("expect");
  for (unsigned s = 1; s <= kSockets; ++s) {
    json socket = json::object();
    if (s != blank)
      socket["array"] = {{"file", dir + "/dumps/socket" + std::to_string(s) + ".bin"}, {"first_block", first}};
    job["sockets"][std::to_string(s)] = socket;
  }
  job["operations"] = {"erase", "program", "verify"};
  std::ofstream(dir + "/second.json") << job.dump();
  run = std::make_unique<JobRun>(Prepare(dir + "/second.json"));
  return run->Run();
}

// Page 0 of socket s's highest block not in `bad`.
std::vector<uint8_t> TopPage(JobRun& run, unsigned s, const std::vector<uint32_t>& bad) {
  uint32_t top = kBlocks;
  while (std::find(bad.begin(), bad.end(), --top) != bad.end()) {
  }
  return run.Rig().Nand(kSockets - s).RawPage(top, 0);
}

// Every block's 2-bit entry (byte at(b)) is badCode for the blocks in `bad`, 11 for the others.
void CheckMap(const std::vector<uint8_t>& page, const std::vector<uint32_t>& bad, uint32_t (*at)(uint32_t),
              uint32_t badCode) {
  for (uint32_t b = 0; b < kBlocks; ++b) {
    const bool isBad = std::find(bad.begin(), bad.end(), b) != bad.end();
    ASSERT_EQ((page[at(b)] >> (2 * (b % 4))) & 3, isBad ? badCode : 3u) << b;
  }
}

// The ready job through the engine, every socket's table checked on its
// highest good block ("Bbt0" at patternAt, the map by CheckMap), the top
// eight blocks dumped into dir/dumps; each socket's bad blocks.
std::vector<std::vector<uint32_t>> FirstJob(const std::string& example, const std::string& dir, uint32_t patternAt,
                                            uint32_t (*at)(uint32_t), uint32_t badCode) {
  std::vector<std::vector<uint32_t>> bad(kSockets);
  JobRun first(Prepare(Example(example)));
  const JobResult& r = first.Run();
  EXPECT_TRUE(r.AllPassed());
  for (unsigned s = 1; s <= kSockets; ++s) {
    SCOPED_TRACE(s);
    bad[s - 1] = r.sockets[s - 1].badBlocks;
    const std::vector<uint8_t> page = TopPage(first, s, bad[s - 1]);
    EXPECT_EQ(std::string(page.begin() + patternAt, page.begin() + patternAt + 4), "Bbt0");
    CheckMap(page, bad[s - 1], at, badCode);
  }
  const BlockRange range{kBlocks - 8, kBlocks - 1};
  WriteDumps(first, dir + "/dumps", &range);
  return bad;
}

// 313: the tables ride on the downward top partition (logical 4095 and 4094
// on each socket's highest good blocks of 4090-4095), 10 for bad.
TEST(Bbt3Jobs, NewQlxTablesAndASecondJobOnTheirDumps) {
  TempDir dir;
  const std::vector<std::vector<uint32_t>> bad = FirstJob(
      "schemes/313.json", dir.path, 2056, [](uint32_t b) { return b / 4; }, 2);
  std::unique_ptr<JobRun> run;
  const JobResult r = SecondJob("schemes/313.json", dir.path, kBlocks - 8, 3, run);
  EXPECT_TRUE(r.sockets[2].failed);
  EXPECT_EQ(r.sockets[2].first.report, "READ");
  EXPECT_EQ(r.sockets[2].first.address, 0x4242u);
  for (unsigned s : {1u, 2u, 4u}) {
    EXPECT_TRUE(r.sockets[s - 1].passed) << s;
    EXPECT_EQ(r.sockets[s - 1].badBlocks, bad[s - 1]) << s;
  }
}

// 249: each socket's table on the first two good blocks of the table area
// (physical order, pattern at 2,104, version at 2,108); second jobs on the
// dumps: all programmed, the tables are taken with their version + 1; one
// blank part, the engine scans the marks: the blank part's table comes from
// that scan (version 0xFF), the others keep theirs (version + 1) with the
// blocks they list bad, so data block 5 of socket 2, which has no mark in
// the dumps, is still not programmed there.
TEST(Bbt3Jobs, MbbsBch4VersionsAndAMixedSet) {
  TempDir dir;
  auto tableOf = [](JobRun& run, unsigned s, const std::vector<uint32_t>& bad, std::vector<uint32_t>& listed) {
    const std::vector<uint8_t> page = TopPage(run, s, bad);
    listed.clear();
    for (uint32_t b = 0; b < kBlocks; ++b)
      if (((page[520 * (b / 2048) + (b % 2048) / 4] >> (2 * (b % 4))) & 3) == 0) listed.push_back(b);
    EXPECT_EQ(std::string(page.begin() + 2104, page.begin() + 2108), "Bbt0");
    return page[2108];
  };
  std::vector<std::vector<uint32_t>> bad(kSockets);
  {
    JobRun first(Prepare(Example("schemes/249.json")));
    const JobResult& r = first.Run();
    ASSERT_TRUE(r.AllPassed());
    for (unsigned s = 1; s <= kSockets; ++s) {
      bad[s - 1] = r.sockets[s - 1].badBlocks;
      std::vector<uint32_t> listed;
      EXPECT_EQ(tableOf(first, s, bad[s - 1], listed), 0xFF) << s;
      EXPECT_EQ(listed, bad[s - 1]) << s;
    }
    ASSERT_EQ(bad[1], std::vector<uint32_t>{5});
    const BlockRange range{kBlocks - 4, kBlocks - 1};
    WriteDumps(first, dir.path + "/dumps", &range);
  }
  for (unsigned blank : {0u, 3u}) {
    SCOPED_TRACE(blank);
    std::unique_ptr<JobRun> run;
    const JobResult r = SecondJob("schemes/249.json", dir.path, kBlocks - 4, blank, run);
    for (unsigned s = 1; s <= kSockets; ++s) {
      SCOPED_TRACE(s);
      EXPECT_TRUE(r.sockets[s - 1].passed);
      std::vector<uint32_t> listed;
      const uint8_t version = tableOf(*run, s, r.sockets[s - 1].badBlocks, listed);
      EXPECT_EQ(listed, r.sockets[s - 1].badBlocks);
      if (s == blank) {
        EXPECT_EQ(version, 0xFF);
        EXPECT_EQ(listed, std::vector<uint32_t>{});  // a blank part has no marks
      } else {
        EXPECT_EQ(version, 0x00);
        EXPECT_EQ(listed, bad[s - 1]);  // 5 on socket 2 and 110 on socket 4 are known from their tables alone
      }
      // Block 5 carries partition 0's data wherever it is good.
      const sim::SimNand& nand = run->Rig().Nand(kSockets - s);
      for (uint32_t p = 0; p < 64; ++p) EXPECT_EQ(nand.ProgramCount(5, p), s == 2 ? 0u : 1u) << p;
    }
  }
}

// 156: the style-2 partition 4000-4095 carries each socket's table in page
// 0 of its two image blocks (4095 "Bbt0", 4094 "1tbB", downward past a bad
// block); second jobs on the dumps: all programmed, the tables replace the
// marks (3,000 on socket 4 kept from the table's second chunk); one blank
// part, the marks are scanned.
TEST(Bbt3Jobs, MixedStyleTablesAndSecondJobs) {
  TempDir dir;
  const std::vector<std::vector<uint32_t>> bad = FirstJob(
      "schemes/156.json", dir.path, 514, [](uint32_t b) { return 528 * (b / 2048) + (b % 2048) / 4; }, 0);
  for (unsigned blank : {0u, 3u}) {
    SCOPED_TRACE(blank);
    std::unique_ptr<JobRun> run;
    const JobResult r = SecondJob("schemes/156.json", dir.path, kBlocks - 8, blank, run);
    for (unsigned s = 1; s <= kSockets; ++s) {
      SCOPED_TRACE(s);
      EXPECT_TRUE(r.sockets[s - 1].passed);
      if (blank == 0) {
        EXPECT_EQ(r.sockets[s - 1].badBlocks, bad[s - 1]);
      } else if (s == 4) {
        EXPECT_EQ(r.sockets[s - 1].badBlocks, std::vector<uint32_t>{});  // 250 and 3000: no marks in the dumps
      }
    }
  }
}

}  // namespace
