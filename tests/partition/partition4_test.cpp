// The fixed boot and file-system layout of id 203 on the partition core.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AlgorithmTypes.h"
#include "tests/partition/partition_fixture.h"

namespace {

using partitiontest::Bad;
using partitiontest::kN;
using partitiontest::kNo;
using partitiontest::PartitionTest;
using ::testing::Contains;

// Checks the block map, failure lines and program map of id 203, whose four boot blocks live in
// physical blocks 0 to 7 and whose file system starts at logical 4 on physical block 8. Each
// partition skips bad blocks within its own area. The optional Length setting fixes the size of
// the file system and must be written before the manager is built.
uint32_t Phys(BadBlockMgr* s, uint32_t dut, uint32_t log) {
  uint32_t phys[4];
  s->BlockNumTranslate(log, phys);
  return phys[dut];
}

TEST_F(PartitionTest, MorwentBootAndFileSystemPartitions) {
  struct Case {
    const char* what;
    uint32_t length;  // kNo: the setting absent
    Bad bad;
    std::vector<std::pair<uint32_t, uint32_t>> dut0;  // logical -> physical on DUT 0
    std::vector<std::string> lines;
  };
  std::vector<uint32_t> nine;
  for (uint32_t b = 100; b < 109; ++b) nine.push_back(b);
  std::vector<uint32_t> thirty;
  for (uint32_t b = 100; b < 130; ++b) thirty.push_back(b);
  // Boot data needs four good blocks among 0 to 7; five bad ones leave three, so logical 3 has no
  // place while logical 4 still starts at 8. The file system has 4096 - 8 = 4088 blocks. A Length
  // of 4080 spares 8, which nine bad blocks exceed, and 4060 spares 28, which thirty exceed.
  const Case cases[] = {
      {"boot bad blocks 1 and 2", kNo, {{1, 2}, {}, {}, {}}, {{0, 0}, {1, 3}, {2, 4}, {3, 5}, {4, 8}}, {}},
      {"five boot bad blocks",
       kNo,
       {{1, 2, 3, 4, 5}, {}, {}, {}},
       {{0, 0}, {1, 6}, {2, 7}, {3, kNo}, {4, 8}},
       {"Not enough blocks in partition 0 on skt 4 \n"}},
      {"a bad block 9", kNo, {{9}, {}, {}, {}}, {{4, 8}, {5, 10}, {6, 11}}, {}},
      {"a spare of 8 allows 8", 4080, {nine, {}, {}, {}}, {{4, 8}}, {"Not enough blocks in partition 1 on skt 4 \n"}},
      {"an allowance above the spare still keeps the data on the device",
       4060,
       {thirty, {}, {}, {}},
       {{4, 8}},
       {"Not enough blocks in partition 1 on skt 4 \n"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    board.ActiveMaskSet(0xF);
    if (c.length != kNo) {
      host.SettingSet("Morwent FileSystem Partition Length", c.length);
    } else {
      // The key stays in the host between cases, so a case without a Length must remove it.
      host.SettingErase("Morwent FileSystem Partition Length");
    }
    Mark();
    BadBlockMgr* s = Build(203);
    ASSERT_NE(s, nullptr);
    Report(s, c.bad);
    EXPECT_FALSE(s->BadBlocksReadNotify());
    for (auto lp : c.dut0) EXPECT_EQ(Phys(s, 0, lp.first), lp.second) << "logical " << lp.first;
    // DUT 1 has no bad blocks, so the jump from logical 3 to physical 8 shows as a constant offset
    // of 4, whatever happens on DUT 0.
    for (uint32_t log = 0; log < 20; ++log) EXPECT_EQ(Phys(s, 1, log), log < 4 ? log : log + 4) << "DUT 1 " << log;
    std::vector<std::string> lines;
    for (const std::string& e : Events()) {
      if (e.rfind("Not enough", 0) == 0) lines.push_back(e);
    }
    EXPECT_EQ(lines, c.lines);
    EXPECT_EQ(Reports().size(), c.lines.size());
    for (const auto& r : Reports()) EXPECT_EQ(r.mask, 0x1);
    Release(s);
  }
}

TEST_F(PartitionTest, MorwentProgramMapAndSettings) {
  // 80 bad blocks allowed: L = 4096 - 80 - 8.
  BadBlockMgr* s = Build(203);
  ASSERT_NE(s, nullptr);
  std::vector<uint32_t> off;
  // The map counts logical blocks: 4 of boot plus 4008 of file system end at 4011, so deselection
  // starts at 4012 and not at physical 4016.
  for (uint32_t b = 4012; b < kN; ++b) off.push_back(b);
  EXPECT_EQ(Committed(), off);
  EXPECT_EQ(s->NumBlocksProgGet(), 4096u);
  EXPECT_EQ(s->HasSpecialBBmark(), 0);
  Release(s);

  // One block more than the 4088 that follow the boot area, so the table is refused before a block
  // is selected.
  host.SettingSet("Morwent FileSystem Partition Length", 4089);
  host.CallsClear();
  const sim::HostError e = BuildFails(203);
  EXPECT_EQ(e.code, 553u);
  EXPECT_EQ(e.file, "..\\BBMgr_MorwentSkipType");
  EXPECT_EQ(host.CallCount("SectorSelectSet"), 0u);

  params.data_width = 16;
  params.page_size = 1024;
  params.spare_size = 32;
  // With a 100-block image both block counts come out as 100 instead of the device's 4096. The x16
  // layout logs a warning, but the build still succeeds.
  params.img_blocks = 100;
  host.SettingSet("Morwent FileSystem Partition Length", 20);
  Mark();
  s = Build(203);
  ASSERT_NE(s, nullptr);
  EXPECT_THAT(Events(), Contains(std::string("Warning: Mixed style for 16bit device has not been implemented yet. Only "
                                             "support remapping function under 16bit mode.\n")));
  EXPECT_EQ(s->NumBlocksProgGet(), 100u);
  EXPECT_EQ(s->NumBlocksReadGet(), 100u);
}

}  // namespace
