// Schemes 272, 319, 75, 234 and 323's ready jobs through the engine and the
// job runner: every socket's table blocks decoded on its part (272: header
// count and map entries; 319: map entries in the raw layout and the "Bbt0"
// page 63; 75: the map with "Bbt0" and version 1 at spare 8 and 12 and the
// "AFM" field; 234: the NFC sectors, each a code word; 323: the map with
// "Bbt0" and version 1 at spare 12 and 16), and
// a second job with "bad block detection" on the first job's dumps of the
// top ten blocks: the programmed parts take their tables (a factory-bad
// 4,095 stays bad, its mark not even in the dump), a blank part among them
// fails with READ at 0x4242.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/controller/nfc_reader.h"
#include "tools/nandjob/Job.h"
#include "tools/nandjob/Report.h"
#include "tools/nandjob/Runner.h"

namespace {

using namespace nandjob;
using nlohmann::json;

std::string Example(const std::string& name) { return std::string(NANDJOB_EXAMPLES) + "/" + name; }

uint32_t Le32(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

void TablesAndSecondJob(const std::string& id);

TEST(KdBbtJobs, TablesOnThePartsAndASecondJobOnTheirDumps) {
  for (const std::string id : {"272", "319", "75", "234"}) {
    SCOPED_TRACE(id);
    TablesAndSecondJob(id);
  }
}

// Scheme 323 programs every block: its own test, so the runs spread.
TEST(KdBbtJobs, TopBlockTableOnThePartsAndASecondJobOnTheirDumps) { TablesAndSecondJob("323"); }

void TablesAndSecondJob(const std::string& id) {
  char t[] = "/tmp/kd_bbt_jobs.XXXXXX";
  const std::string dir = ::mkdtemp(t);
  std::vector<uint32_t> firstBad[kSockets];
  {
    JobRun first(Prepare(Example("schemes/" + id + ".json")));
    const JobResult& r = first.Run();
    ASSERT_TRUE(r.AllPassed());
    for (unsigned s = 0; s < kSockets; ++s) firstBad[s] = r.sockets[s].badBlocks;
    for (unsigned s = 1; s <= kSockets; ++s) {
      SCOPED_TRACE(s);
      const std::vector<uint32_t>& bad = r.sockets[s - 1].badBlocks;
      uint32_t top = kBlocks;
      while (std::find(bad.begin(), bad.end(), --top) != bad.end()) {
      }
      const sim::SimNand& nand = first.Rig().Nand(kSockets - s);
      if (id == "272") {
        const std::vector<uint8_t> header = nand.RawPage(top, 0);
        EXPECT_EQ(Le32(header, 0), 0x00544242u);
        EXPECT_EQ(Le32(header, 16), bad.size());
        const std::vector<uint8_t> map = nand.RawPage(top, 1);
        for (uint32_t b : bad) EXPECT_EQ((map[b / 4] >> (2 * (b % 4))) & 3, 0) << b;
        EXPECT_EQ(nand.RawPage(top, 2), header);
      } else if (id == "234") {
        const nfcreader::Table table = nfcreader::Read(nand.RawPage(top, 0).data(), kBlocks);
        EXPECT_EQ(table.pattern, "Bbt0");
        EXPECT_TRUE(table.coded);
        EXPECT_EQ(std::vector<uint32_t>(table.bad.begin(), table.bad.end()), bad);
      } else if (id == "75") {
        const std::vector<uint8_t> table = nand.RawPage(top, 0);
        EXPECT_EQ(Le32(table, 2048 + 8), 0x30746242u);  // "Bbt0" at spare 8
        EXPECT_EQ(table[2048 + 12], 0x01);
        EXPECT_EQ(std::string(table.begin() + 2048 + 3, table.begin() + 2048 + 6), "AFM");
        for (uint32_t b : bad) EXPECT_EQ((table[b / 4] >> (2 * (b % 4))) & 3, 0) << b;
      } else if (id == "323") {
        const std::vector<uint8_t> table = nand.RawPage(top, 0);
        EXPECT_EQ(Le32(table, 2048 + 12), 0x30746242u);  // "Bbt0" at spare 12
        EXPECT_EQ(table[2048 + 16], 0x01);
        for (uint32_t b : bad) EXPECT_EQ((table[b / 4] >> (2 * (b % 4))) & 3, 0) << b;
        EXPECT_EQ(nand.RawPage(top, 1), std::vector<uint8_t>(2112, 0xFF));
      } else {
        EXPECT_EQ(Le32(nand.RawPage(top, 63), 0), 0x30746242u);  // "Bbt0"
        const std::vector<uint8_t> map = nand.RawPage(top, 0);
        for (uint32_t b : bad) EXPECT_EQ((map[b / 4 < 1024 ? b / 4 : b / 4 + 32] >> (2 * (b % 4))) & 3, 0) << b;
        EXPECT_EQ(nand.RawPage(top, 1), std::vector<uint8_t>(2112, 0xFF));
      }
    }
    const BlockRange range{kBlocks - 10, kBlocks - 1};
    WriteDumps(first, dir + "/dumps", &range);
  }
  json job = json::parse(std::ifstream(Example("schemes/" + id + ".json")));
  job["settings"]["bad block detection"] = 1;
  job.erase("expect");
  for (unsigned s = 1; s <= kSockets; ++s) {
    json socket = json::object();
    if (s != 3)  // socket 3's part is blank
      socket["array"] = {{"file", dir + "/dumps/socket" + std::to_string(s) + ".bin"}, {"first_block", kBlocks - 10}};
    job["sockets"][std::to_string(s)] = socket;
  }
  job["operations"] = {"erase", "program", "verify"};
  std::ofstream(dir + "/second.json") << job.dump();
  JobRun second(Prepare(dir + "/second.json"));
  const JobResult& r = second.Run();
  EXPECT_TRUE(r.sockets[2].failed);
  EXPECT_EQ(r.sockets[2].first.report, "READ");
  EXPECT_EQ(r.sockets[2].first.address, 0x4242u);
  for (unsigned s : {1u, 2u, 4u}) EXPECT_TRUE(r.sockets[s - 1].passed) << s;
  // The tables' bad blocks, also where the marks lie outside the dumps.
  for (unsigned s : {1u, 2u, 4u}) EXPECT_EQ(r.sockets[s - 1].badBlocks, firstBad[s - 1]) << s;
  EXPECT_EQ(r.sockets[0].badBlocks, (std::vector<uint32_t>{4095}));
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}

}  // namespace
