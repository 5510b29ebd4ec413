// Ready jobs of the fixed-layout schemes through the engine and the job
// runner, on four sockets with different factory bad blocks: scheme 152's
// header blocks decoded on the parts and read back as its table by a second
// job on the first job's dumps (one code flipped on one socket sends every
// socket back to the marks, which see a mark the tables do not list); scheme
// 51's management page in blocks 0 and window 0 with its 13.5 MB work space;
// scheme 118's system block lists.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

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
using Bytes = std::vector<uint8_t>;

std::string Example(const std::string& name) { return std::string(NANDJOB_EXAMPLES) + "/" + name; }

uint32_t Le32(const uint8_t* b) { return b[0] | b[1] << 8 | b[2] << 16 | static_cast<uint32_t>(b[3]) << 24; }
uint32_t Be32(const uint8_t* b) { return static_cast<uint32_t>(b[0]) << 24 | b[1] << 16 | b[2] << 8 | b[3]; }

TEST(FixedLayoutJobs, IceraHeadersOnThePartsAndTheirReadBack) {
  char t[] = "/tmp/icera_jobs.XXXXXX";
  const std::string dir = ::mkdtemp(t);
  std::vector<std::vector<uint32_t>> bad(kSockets);
  {
    JobRun first(Prepare(Example("schemes/152.json")));
    const JobResult& r = first.Run();
    ASSERT_TRUE(r.AllPassed());
    for (unsigned s = 1; s <= kSockets; ++s) {
      SCOPED_TRACE(s);
      bad[s - 1] = r.sockets[s - 1].badBlocks;
      const sim::SimNand& nand = first.Rig().Nand(kSockets - s);
      for (uint32_t c = 0; c < 4; ++c) {
        const Bytes h = nand.RawPage(c, 0);
        EXPECT_EQ(Le32(h.data() + 16), kBlocks);
        EXPECT_EQ(Le32(h.data() + 20), c);
        const Bytes m = nand.RawPage(c, 1);
        uint32_t set = 0;
        for (uint32_t j = 0; j < kBlocks / 8; ++j) set += static_cast<uint32_t>(__builtin_popcount(m[j]));
        EXPECT_EQ(set, bad[s - 1].size());
        for (uint32_t b : bad[s - 1]) EXPECT_EQ((m[b / 8] >> (b % 8)) & 1, 1) << b;
      }
    }
    const BlockRange range{0, 39};
    WriteDumps(first, dir + "/dumps", &range);
  }
  // A mark only the mark scan sees: block 35 of socket 3.
  {
    std::fstream f(dir + "/dumps/socket3.bin", std::ios::in | std::ios::out | std::ios::binary);
    for (std::streamoff page : {0, 1}) {
      f.seekp((35 * 64 + page) * 2112 + 2048);
      f.put(0);
    }
  }
  for (bool flip : {false, true}) {
    SCOPED_TRACE(flip ? "one code flipped" : "as programmed");
    if (flip) {  // socket 2, header copy 1, bitmap page: chunk 1's code
      std::fstream f(dir + "/dumps/socket2.bin", std::ios::in | std::ios::out | std::ios::binary);
      const std::streamoff at = (64 + 1) * 2112 + 2048 + 8 + 16;
      f.seekg(at);
      const char c = static_cast<char>(f.get() ^ 0x01);
      f.seekp(at);
      f.put(c);
    }
    json job = json::parse(std::ifstream(Example("schemes/152.json")));
    job["settings"]["bad block detection"] = 2;  // the tables, else the marks
    job.erase("expect");
    for (unsigned s = 1; s <= kSockets; ++s) {
      job["sockets"][std::to_string(s)] = {
          {"array", {{"file", dir + "/dumps/socket" + std::to_string(s) + ".bin"}, {"first_block", 0}}}};
    }
    job["operations"] = {"erase", "program", "verify"};
    std::ofstream(dir + "/second.json") << job.dump();
    JobRun second(Prepare(dir + "/second.json"));
    const JobResult& r = second.Run();
    for (unsigned s = 1; s <= kSockets; ++s) {
      EXPECT_TRUE(r.sockets[s - 1].passed) << s;
      // From the tables: the first job's lists; from the marks: socket 3 also has block 35.
      std::vector<uint32_t> want = bad[s - 1];
      if (flip && s == 3) want.push_back(35);
      EXPECT_EQ(r.sockets[s - 1].badBlocks, want) << s;
    }
  }
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}

TEST(FixedLayoutJobs, CordawindManagementPageInBlockZeroAndWindowZero) {
  JobRun run(Prepare(Example("schemes/51.json")));
  const JobResult& r = run.Run();
  ASSERT_TRUE(r.AllPassed());
  for (unsigned s = 1; s <= kSockets; ++s) {
    SCOPED_TRACE(s);
    const sim::SimNand& nand = run.Rig().Nand(kSockets - s);
    const Bytes page = nand.RawPage(0, 0);
    EXPECT_EQ(std::string(page.begin(), page.begin() + 10), "Cordawind2");
    const uint32_t w0 = Be32(page.data() + 18) / (64 * 2048);
    EXPECT_EQ(w0, s == 1 ? 67u : 65u);  // socket 1's block 66 is bad
    EXPECT_EQ(nand.RawPage(w0, 0), page);
    const std::vector<uint32_t>& bad = r.sockets[s - 1].badBlocks;
    for (size_t k = 0; k < bad.size(); ++k) EXPECT_EQ(Be32(page.data() + 256 + 4 * k), bad[k] * 64 * 2048);
  }
}

TEST(FixedLayoutJobs, StrellanSystemBlockListsPerSocket) {
  JobRun run(Prepare(Example("schemes/118.json")));
  const JobResult& r = run.Run();
  ASSERT_TRUE(r.AllPassed());
  // An area's list header in the 528-byte unit that holds it, its 4-byte groups reversed.
  auto list = [&](unsigned s, uint32_t page, uint32_t unit) {
    const Bytes p = run.Rig().Nand(kSockets - s).RawPage(0, page);
    Bytes src(16);
    for (uint32_t i = 0; i < 16; ++i) src[i] = p[528 * unit + 4 * (i / 4) + 3 - i % 4];
    EXPECT_EQ(std::string(src.begin(), src.begin() + 8), "OKNFS1S0");
    std::vector<uint32_t> got;
    if (Le32(src.data() + 8) > 0) got.push_back(Le32(src.data() + 12) >> 4);
    EXPECT_LE(Le32(src.data() + 8), 1u);
    return got;
  };
  // Area m's list at 0x0A00 + 0x800 m: page 1 unit 1, page 2 unit 1, page 3 unit 1.
  const std::vector<std::vector<std::vector<uint32_t>>> lists = {
      {{5}, {}, {}}, {{384}, {}, {1025}}, {{}, {}, {}}, {{}, {386}, {}}};
  for (unsigned s = 1; s <= kSockets; ++s) {
    SCOPED_TRACE(s);
    for (uint32_t m = 0; m < 3; ++m) EXPECT_EQ(list(s, 1 + m, 1), lists[s - 1][m]) << m;
  }
}

}  // namespace
