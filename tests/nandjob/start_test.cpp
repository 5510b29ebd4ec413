// What the parts hold before a job: raw bytes at given pages and offsets,
// and arrays from the dumps of earlier jobs, anywhere on the part.
#include "nandjob_fixture.h"
#include "tools/nandjob/Report.h"

namespace nandjob_test {
namespace {

TEST(Start, RawBytesLandWhereGivenAndAMarkCountsAsABadBlock) {
  auto run = RunJson(R"({"settings": {"Bad block handling type": 1},
      "image": {"pattern": "random", "blocks": 4, "seed": 2},
      "sockets": {"1": {"raw": [{"block": 2, "page": "0:1", "spare": 0, "bytes": [0]}]},
                  "2": {"raw": [{"block": "4094:4095", "page": 63, "bytes": "42 42 54 30"},
                                {"block": 4095, "page": 0, "offset": 2110, "bytes": [1, 2]}]}},
      "operations": ["program", "verify"]})");
  const JobResult& r = run->Result();
  ASSERT_TRUE(r.AllPassed());
  EXPECT_EQ(r.sockets[0].badBlocks, (std::vector<uint32_t>{2}));
  EXPECT_EQ(SkipMismatch(*run, 1, &r.sockets[0].badBlocks), "");
  const sim::SimNand& s2 = run->Rig().Nand(kSockets - 2);
  for (uint32_t b : {4094u, 4095u}) {
    std::vector<uint8_t> want(kPageBytes, 0xFF);
    want[0] = 0x42, want[1] = 0x42, want[2] = 0x54, want[3] = 0x30;
    EXPECT_TRUE(s2.RawPage(b, 63) == want) << b;
  }
  std::vector<uint8_t> want(kPageBytes, 0xFF);
  want[2110] = 1, want[2111] = 2;
  EXPECT_TRUE(s2.RawPage(4095, 0) == want);
  EXPECT_FALSE(s2.PageStored(4093, 63));
}

TEST(Start, ADumpOfTheLastBlocksStartsALaterJobWhereItWasTaken) {
  TempDir dir;
  std::vector<uint8_t> table;
  {
    auto first = RunJson(R"({"sockets": {"3": {"raw": [{"block": "4093:4095", "page": "62:63",
        "spare": 8, "bytes": "de ad be ef"}]}}, "operations": ["id_check"]})");
    const BlockRange last{4090, 4095};
    WriteDumps(*first, dir.Path(), &last);
    table = first->Rig().Nand(kSockets - 3).RawPage(4095, 63);
  }
  WriteText(dir / "job.json", R"({"sockets": {"3": {"array": {"file": "socket3.bin", "first_block": 4090}}},
      "operations": ["id_check"]})");
  JobRun later(Prepare(dir / "job.json"));
  later.Run();
  const sim::SimNand& nand = later.Rig().Nand(kSockets - 3);
  EXPECT_TRUE(nand.RawPage(4095, 63) == table);
  EXPECT_EQ(table[kMainBytes + 8], 0xDE);
  // Only the pages the dump holds data on take room in the part.
  EXPECT_EQ(nand.StoredPages(), 6u);
}

}  // namespace
}  // namespace nandjob_test
