// The boot-record schemes end to end through the engine. Their ready jobs'
// parts decoded with readers of the formats: the configuration page of
// scheme 84 in the top blocks, the block-0 byte map of scheme 307, the
// partition header of scheme 267; for scheme 305 the dumps (the boot pages
// point at each socket's list blocks, the list pages name its bad blocks) and
// a second job on those dumps with "bad block detection" taking the lists in
// place of the factory marks, or refusing a fresh part among them.
#include <nlohmann/json.hpp>

#include <functional>

#include "nandjob_fixture.h"
#include "tests/codec/bch8m3_oracle.h"
#include "tests/codec/qvb_hamming_oracle.h"
#include "tools/nandjob/Report.h"

namespace nandjob_test {
namespace {

using nlohmann::json;

std::vector<uint8_t> DumpPage(const std::vector<uint8_t>& dump, uint32_t block, uint32_t page) {
  const size_t at = static_cast<size_t>(uint64_t{block} * kBlockBytes + uint64_t{page} * kPageBytes);
  return std::vector<uint8_t>(dump.begin() + static_cast<long>(at), dump.begin() + static_cast<long>(at + kPageBytes));
}

uint32_t Le32(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

TEST(BootRecords, ReadyJobsLeaveTheirRecordsOnEachSocket) {
  struct Case {
    const char* job;
    // What a passing socket's part holds, read with the format's reader,
    // against the bad blocks the job's scan listed.
    std::function<void(const sim::SimNand& nand, const std::vector<uint32_t>& bad)> check;
  };
  const Case cases[] = {
      {"schemes/84.json",
       [](const sim::SimNand& nand, const std::vector<uint32_t>& bad) {
         uint32_t top = kBlocks;
         while (std::find(bad.begin(), bad.end(), --top) != bad.end()) {
         }
         const std::vector<uint8_t> page = nand.RawPage(top, 0);
         EXPECT_EQ(Le32(page, 68), bad.size());
         for (uint32_t c = 0; c < 4; ++c)
           EXPECT_EQ(page[c * 528 + 518] | page[c * 528 + 519] << 8 | page[c * 528 + 520] << 16,
                     static_cast<int>(qvb::Code256Words(page.data() + c * 528)))
               << c;
       }},
      {"schemes/307.json",
       [](const sim::SimNand& nand, const std::vector<uint32_t>& bad) {
         const std::vector<uint8_t> page = nand.RawPage(0, 0);
         EXPECT_EQ(Le32(page, 12 + 24), bad.size());
         for (uint32_t b = 0; b < 8; ++b)
           EXPECT_EQ(page[12 + 28 + b], std::find(bad.begin(), bad.end(), b) != bad.end() ? 0xA5 : 0xFF) << b;
         EXPECT_EQ(std::vector<uint8_t>(page.begin() + 524, page.begin() + 537), bch8m3::Parity(page.data(), 524));
       }},
      {"schemes/267.json",
       [](const sim::SimNand& nand, const std::vector<uint32_t>& bad) {
         const std::vector<uint8_t> page = nand.RawPage(0, 0);
         EXPECT_EQ(Le32(page, 0), 0xB005F1ADu);
         // Partition 2 (blocks 10-19) grows by a block where block 15 is bad.
         const bool grown = std::find(bad.begin(), bad.end(), 15u) != bad.end();
         EXPECT_EQ(Le32(page, 8 + 28 + 8), (grown ? 11u : 10u) * 64 * 2048);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.job);
    JobRun run(Prepare(Example(c.job)));
    const JobResult& r = run.Run();
    for (unsigned s = 1; s <= kSockets; ++s) {
      SCOPED_TRACE(s);
      if (!r.sockets[s - 1].passed) continue;  // a socket its job expects to fail
      c.check(run.Rig().Nand(kSockets - s), r.sockets[s - 1].badBlocks);
    }
  }
}

TEST(BootRecords, ASecondJobTakesTheListsTheFirstJobWrote) {
  TempDir dir;
  {
    JobRun first(Prepare(Example("schemes/305.json")));
    ASSERT_TRUE(first.Run().AllPassed());
    const BlockRange range{0, 15};
    WriteDumps(first, dir / "dumps", &range);
  }
  // Socket 1 has block 2 bad: logical 2 and 3 on blocks 3 and 4.
  const std::vector<uint8_t> s1 = ReadBytes(dir / "dumps/socket1.bin");
  const std::vector<uint8_t> boot = DumpPage(s1, 0, 0);
  EXPECT_EQ(boot[517], 3);
  EXPECT_EQ(boot[518], 4);
  EXPECT_EQ(boot[514] | boot[515] << 8 | boot[516] << 16, 1 * 64);
  for (uint32_t b : {3u, 4u}) {
    const std::vector<uint8_t> list = DumpPage(s1, b, 0);
    EXPECT_EQ(list[514] | list[515] << 8, b == 3 ? 4 : 3);
    EXPECT_EQ(list[0] | list[1] << 8, 2);
    EXPECT_EQ(list[2] & list[3], 0xFF);
  }

  const json image = json::parse(ReadText(Example("schemes/305.json")))["image"];
  for (bool mixed : {false, true}) {
    SCOPED_TRACE(mixed ? "mixed" : "all programmed");
    json job = {{"settings", {{"Bad block handling type", 305}, {"BB: max allowed", 24}, {"bad block detection", 1}}},
                {"image", image},
                {"operations", {"erase", "program", "verify"}}};
    for (auto& r : job["image"]["regions"])
      if (r.contains("file")) r["file"] = Example("schemes/" + r["file"].get<std::string>());
    for (unsigned s = 1; s <= 4; ++s)
      job["sockets"][std::to_string(s)] =
          mixed && s == 3 ? json::object() : json{{"array", dir / ("dumps/socket" + std::to_string(s) + ".bin")}};
    WriteText(dir / "second.json", job.dump());
    JobRun second(Prepare(dir / "second.json"));
    const JobResult& r = second.Run();
    if (mixed) {
      ASSERT_FALSE(r.errors.empty());
      EXPECT_EQ(r.errors[0].code, 553u);
      EXPECT_EQ(r.errors[0].text, "Can not put new device and programmed device together!\n");
      continue;
    }
    EXPECT_TRUE(r.AllPassed());
    // Socket 2's block 4,095 lies beyond the dump: only its list names it.
    EXPECT_EQ(r.sockets[0].badBlocks, (std::vector<uint32_t>{2}));
    EXPECT_EQ(r.sockets[1].badBlocks, (std::vector<uint32_t>{4095}));
    EXPECT_TRUE(r.sockets[2].badBlocks.empty());
    EXPECT_EQ(r.sockets[3].badBlocks, (std::vector<uint32_t>{1, 9}));
  }
}

}  // namespace
}  // namespace nandjob_test
