// Partitions of the version 2.1 scheme with a block-for-block partition 0,
// and partitions given in pages (reserves, a programmed first reserve, the
// block-pair range).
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
using partitiontest::Part;
using ::testing::Contains;

// Checks how a partition table given through host settings turns into a logical-to-physical block
// map, a program map and failure reports. Id 182 takes its table through Table21, while ids 66,
// 149 and 215 take theirs in pages through Pages. A test writes the settings first, builds or
// scans a manager, then reads the map back one DUT at a time through Phys. Host settings, the
// program map and the active sockets outlive a manager, so loops over cases put them back
// themselves.
class PageTable : public partitiontest::PartitionTest {
 protected:
  // "SMP Partition N ..." in pages (64 per block here).
  void Pages(const std::vector<Part>& parts) {
    // An empty list writes a Number of 0, which the refusal test uses as its lower bound.
    host.SettingSet("SMP Partition Number", static_cast<uint32_t>(parts.size()));
    for (uint32_t n = 0; n < parts.size(); ++n) {
      // Keys count partitions from 1, while the "Not enough blocks in partition N" lines count
      // from 0.
      const std::string k = "SMP Partition " + std::to_string(n + 1);
      host.SettingSet(k + " Start", parts[n].start);
      host.SettingSet(k + " End", parts[n].end);
      host.SettingSet(k + " Length", parts[n].length);
    }
  }
  // Blocks a .. b as pages, with `length` data pages.
  static Part Blocks(uint32_t a, uint32_t b, uint32_t length) { return {a * 64, b * 64 + 63, length}; }
  // BlockNumTranslate fills one entry per socket, so the array must hold four even when a single
  // DUT is wanted.
  static uint32_t Phys(BadBlockMgr* s, uint32_t dut, uint32_t log) {
    uint32_t phys[4];
    s->BlockNumTranslate(log, phys);
    return phys[dut];
  }
  // Both ends of a run are included: {0, 0} gives one block and {11, 19} gives nine. The runs must
  // be listed in ascending order to compare equal with Committed().
  static std::vector<uint32_t> Runs(std::vector<std::pair<uint32_t, uint32_t>> runs) {
    std::vector<uint32_t> out;
    for (auto r : runs) {
      for (uint32_t b = r.first; b <= r.second; ++b) out.push_back(b);
    }
    return out;
  }
};

// ------------------------------------------------------------- id 182

TEST_F(PageTable, R470PlacesPartition0BlockForBlock) {
  struct Case {
    const char* what;
    std::vector<Part> parts;
    uint32_t header;
    Bad bad;
    std::vector<std::pair<uint32_t, uint32_t>> dut2;  // logical -> physical on DUT 2
  };
  // In partition 0 a bad block leaves a hole instead of moving the data on: with 3 bad, logical 3
  // has no block and 4 stays on 4. Partition 1 skips, so 12 goes to 13. A header of 1 shifts the
  // image by one: logical 4 would be block 3 and is lost, 10 still reaches block 9 beyond the
  // Length of 9, and 13 meets 13 again because bad block 12 uses up the shift.
  const Case cases[] = {
      {"no header", {{0, 9, 10}, {10, 19, 8}}, 0, {{}, {}, {3, 12}, {}}, {{2, 2}, {3, kNo}, {4, 4}, {9, 9}, {12, 13}}},
      {"header 1",
       {{0, 9, 9}, {10, 19, 8}},
       1,
       {{}, {}, {3, 12}, {}},
       {{0, kNo}, {1, 0}, {4, kNo}, {10, 9}, {11, 10}, {12, 11}, {13, 13}, {19, 19}, {20, kNo}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Table21(c.parts, c.header);
    BadBlockMgr* s = Scan(182, c.bad);
    ASSERT_NE(s, nullptr);
    for (auto lp : c.dut2) EXPECT_EQ(Phys(s, 2, lp.first), lp.second) << "logical " << lp.first;
    for (uint32_t log = c.header; log < 10 + c.header; ++log) EXPECT_EQ(Phys(s, 0, log), log - c.header);
    // The hole at block 3 of partition 0 is not a failure, so no socket is reported.
    EXPECT_TRUE(Reports().empty());
    Release(s);
  }
}

TEST_F(PageTable, R470Block7AndOverflowFailTheirSocketsOnly) {
  struct Case {
    const char* what;
    std::vector<Part> parts;
    Bad bad;
    std::vector<std::string> lines;
    std::vector<uint8_t> masks;
  };
  // The printed DUT number is 4 minus the index in the bad lists, whereas the mask is 1 shifted by
  // that index: index 1 prints as DUT3 with mask 0x2, and index 2 prints as DUT2 with mask 0x4.
  // Block 7 gives two lines but a single report when partitions 1 and 2 exist, and nothing when
  // partition 0 is alone.
  const Case cases[] = {
      {"block 7 with partitions 0 ... 2",
       {{0, 9, 10}, {10, 19, 8}, {20, 29, 8}},
       {{}, {}, {7}, {}},
       {"Block#7 is bad on DUT2 \n", "Block#7 is bad on DUT2 \n"},
       {0x4}},
      {"block 7 with partition 0 alone", {{0, 9, 10}}, {{}, {}, {7}, {}}, {}, {}},
      {"a partition over its reserve",
       {{0, 9, 10}, {10, 19, 8}},
       {{}, {12, 13, 14}, {}, {}},
       {"Not enough blocks in partition 1 on DUT3 \n"},
       {0x2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A socket that failed in the case before must take part again, or its lines and masks would
    // be absent here.
    board.ActiveMaskSet(0xF);
    Table21(c.parts, 0);
    Mark();
    BadBlockMgr* s = Build(182);
    ASSERT_NE(s, nullptr);
    Report(s, c.bad);
    // The call returns false even when a socket fails; the failure shows up in the events and
    // reports instead.
    EXPECT_FALSE(s->BadBlocksReadNotify());
    std::vector<std::string> lines;
    // Other lines, such as the scheme's name, share the event log, so the two kinds under test are
    // picked out by their beginnings.
    for (const std::string& e : Events()) {
      if (e.rfind("Block#", 0) == 0 || e.rfind("Not enough", 0) == 0) lines.push_back(e);
    }
    EXPECT_EQ(lines, c.lines);
    std::vector<uint8_t> masks;
    for (const auto& r : Reports()) masks.push_back(r.mask);
    EXPECT_EQ(masks, c.masks);
    Release(s);
  }
}

// A Length above its partition would wrap the reserve: no part could hold
// it, so the table is refused before anything is selected. Partition 0,
// placed block for block, has no reserve to hold it against.
TEST_F(PageTable, R470RefusesALengthAboveItsPartition) {
  Table21({{0, 9, 10}, {10, 19, 11}}, 0);
  // Cleared after the table is written, so the count below covers the build alone.
  host.CallsClear();
  const sim::HostError e = BuildFails(182);
  EXPECT_EQ(e.code, 553u);
  EXPECT_EQ(e.text, "Partition table not supported: QMP Partition 1 holds more data than blocks.");
  EXPECT_EQ(e.file, "..\\MpfCore");
  EXPECT_EQ(host.CallCount("SectorSelectSet"), 0u);

  // Partition 0 claims 12 data blocks in a span of ten and is accepted. Partition 1 has a Length
  // equal to its ten blocks, the largest that passes, with no reserve left.
  Table21({{0, 9, 12}, {10, 19, 10}}, 0);
  BadBlockMgr* s = Scan(182, {});
  ASSERT_NE(s, nullptr);
  EXPECT_TRUE(Reports().empty());
  Release(s);
}

TEST_F(PageTable, R470MarkPositionIsNotHalvedOnX16) {
  params.data_width = 16;
  params.page_size = 1024;
  params.spare_size = 32;
  host.SettingSet("BB Mark position", 10);
  Table21({{0, 9, 8}}, 0);
  BadBlockMgr* s = Build(182);
  ASSERT_NE(s, nullptr);
  uint32_t endAt = 0;
  // The map must match as a whole, so a code at 5, half the setting, would fail as surely as a
  // missing one at 10.
  EXPECT_EQ(Codes(s->GetSpecialBBmark(), &endAt), (std::map<uint32_t, int>{{0, 1}, {10, 1}}));
  EXPECT_EQ(endAt, 63u);
}

// --------------------------------------------------------- page-given

TEST_F(PageTable, PagesBecomeBlocksAndEachIdsProgramMap) {
  struct Case {
    const char* what;
    uint32_t id;
    std::vector<Part> parts;
    std::vector<std::pair<uint32_t, uint32_t>> off;  // deselected runs
  };
  // A block is 64 pages. Pages 64 to 1279 are blocks 1 to 19, and 600 pages round up to ten data
  // blocks, 1 to 10, leaving 11 to 19 off as reserve. Id 149 keeps the reserve of its first
  // partition selected: with 320 pages in blocks 0 to 9, blocks 5 to 9 stay on there but are off
  // under 66.
  const Case cases[] = {
      {"one partition, 600 pages", 66, {{64, 1279, 600}}, {{0, 0}, {11, 19}, {20, 4095}}},
      {"a whole number of blocks is not rounded up", 66, {{64, 1279, 640}}, {{0, 0}, {11, 4095}}},
      {"back to back", 66, {Blocks(0, 9, 640), Blocks(10, 19, 320)}, {{15, 4095}}},
      {"two of 320 pages", 66, {Blocks(0, 9, 320), Blocks(10, 19, 320)}, {{5, 9}, {15, 4095}}},
      {"the same under 149", 149, {Blocks(0, 9, 320), Blocks(10, 19, 320)}, {{15, 4095}}},
      {"149 deselects what no partition holds",
       149,
       {Blocks(2, 9, 320), Blocks(12, 19, 64)},
       {{0, 1}, {10, 11}, {13, 4095}}},
      {"215 as 66", 215, {Blocks(2, 9, 320), Blocks(12, 19, 64)}, {{0, 1}, {7, 11}, {13, 4095}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The build before this one deselected blocks in the shared map, so it is made whole again
    // before its deselections are compared.
    for (uint32_t b = 0; b < kN; ++b) host.SectorSelectSet(SECTOR_MAP_PROG, b, 1);
    host.SectorMapCommit();
    host.CallsClear();
    Pages(c.parts);
    BadBlockMgr* s = Build(c.id);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(host.CallCount("SectorMapCommit"), 1u);
    EXPECT_EQ(Committed(), Runs(c.off));
    EXPECT_EQ(s->HasSpecialBBmark(), c.id == 149 ? 0 : 1);
    Release(s);
  }
}

TEST_F(PageTable, PartitionOnesProgrammedReserveKeepsToItsPartition) {
  Pages({Blocks(0, 9, 320), Blocks(10, 19, 320)});
  BadBlockMgr* s = Scan(149, {{2}, {}, {}, {}});
  ASSERT_NE(s, nullptr);
  // With block 2 bad, nine good blocks remain in 0 to 9, so logical 9 gets none. It must not spill
  // onto block 10, where the second partition begins with its own logical 10.
  const uint32_t want[] = {0, 1, 3, 4, 5, 6, 7, 8, 9, kNo, 10};
  for (uint32_t log = 0; log < 11; ++log) EXPECT_EQ(Phys(s, 0, log), want[log]) << log;
  EXPECT_EQ(Phys(s, 1, 9), 9u);
  EXPECT_EQ(Phys(s, 1, 20), kNo);
}

TEST_F(PageTable, BadPageSettingsAreRefusedBeforeAnySelection) {
  struct Case {
    uint32_t id;
    std::vector<Part> parts;
    std::vector<std::pair<const char*, uint32_t>> settings;
    const char* text;
  };
  // 29 partitions is one more than ids 66 and 215 take, and the first 17 are one more than 149
  // takes. The loop replaces the starting values with two-block partitions that do not overlap, so
  // the count is the one thing wrong.
  std::vector<Part> many(29, Part{0, 63, 64});
  for (uint32_t n = 0; n < many.size(); ++n) many[n] = Blocks(n * 2, n * 2 + 1, 64);
  std::vector<Part> seventeen(many.begin(), many.begin() + 17);
  const Case cases[] = {
      {66, many, {}, "Partition table not supported: SMP Partition Number must be 1 to 28."},
      {66, {}, {}, "Partition table not supported: SMP Partition Number must be 1 to 28."},
      {149, seventeen, {}, "Partition table not supported: SMP Partition Number must be 1 to 16."},
      {215, many, {}, "Partition table not supported: SMP Partition Number must be 1 to 28."},
      {66, {Blocks(0, 9, 700)}, {}, "Partition table not supported: SMP Partition 1 holds more data than blocks."},
      {149,
       {Blocks(10, 19, 64), Blocks(0, 10, 64)},
       {},
       "Partition table not supported: SMP Partition 2 overlaps SMP Partition 1."},
      {66, {Blocks(0, 4096, 64)}, {}, "Partition End Address exceeds device size."},
      {66,
       {Blocks(0, 9, 64)},
       {{"Special BB Mark Valid", 1}, {"Bad Block Marker Offset", 63}},
       "Bad Block Marker Offset outside the mark table."},
      {215,
       {Blocks(0, 99, 64)},
       {{"SWP: Special Range Start Block", 10}, {"SWP: Special Range End Block", 12}},
       "The special Range must have even number of blocks!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Pages(c.parts);
    for (const auto& kv : c.settings) host.SettingSet(kv.first, kv.second);
    host.CallsClear();
    const sim::HostError e = BuildFails(c.id);
    EXPECT_EQ(e.code, 553u);
    EXPECT_EQ(e.text, c.text);
    // Cases with extra settings fail on the mark offset or the pair range, not on the table, and
    // are not held to this check.
    if (c.settings.empty()) {
      EXPECT_EQ(host.CallCount("SectorSelectSet"), 0u);
    }
    for (const auto& kv : c.settings) host.SettingErase(kv.first);
  }
}

// ------------------------------------------------------------- pairs

TEST_F(PageTable, PairRangeSkipsAPairWithABadBlockAsAWhole) {
  struct Case {
    const char* what;
    Part blocks;  // start, end, data blocks
    std::pair<uint32_t, uint32_t> range;
    std::vector<uint32_t> bad;  // DUT 0
    std::vector<std::pair<uint32_t, uint32_t>> want;
  };
  // Pairs count from the start of the range, not from even block numbers: by default 509 and 510
  // form one, so a bad 510 moves logical 509 to 511. With 10 to 19 and block 12 bad, 12 and 13 are
  // both passed over and 12 lands on 14. Two bad blocks in one pair cost two blocks, in
  // neighbouring pairs four. After the range single blocks are skipped again: 28 goes to 31 when
  // 30 is bad too.
  const Case cases[] = {
      {"block 12 bad",
       {0, 99, 90},
       {10, 19},
       {12},
       {{9, 9}, {10, 10}, {11, 11}, {12, 14}, {13, 15}, {14, 16}, {19, 21}, {20, 22}}},
      {"block 13 bad", {0, 99, 90}, {10, 19}, {13}, {{11, 11}, {12, 14}, {13, 15}, {19, 21}}},
      {"12 and 13 bad, then 30",
       {0, 99, 90},
       {10, 19},
       {12, 13, 30},
       {{12, 14}, {13, 15}, {20, 22}, {27, 29}, {28, 31}}},
      {"13 and 14 bad", {0, 99, 90}, {10, 19}, {13, 14}, {{12, 16}, {13, 17}, {14, 18}, {19, 23}}},
      {"the range not wholly inside: block by block", {0, 15, 14}, {10, 19}, {12}, {{11, 11}, {12, 13}, {13, 14}}},
      {"default range 509 ... 3708", {500, 3800, 3000}, {kNo, kNo}, {510}, {{508, 508}, {509, 511}, {510, 512}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Pages({Blocks(c.blocks.start, c.blocks.end, c.blocks.length * 64)});
    // Leaving both keys unset is what brings in the default range.
    if (c.range.first != kNo) {
      host.SettingSet("SWP: Special Range Start Block", c.range.first);
      host.SettingSet("SWP: Special Range End Block", c.range.second);
    }
    Mark();
    BadBlockMgr* s = Scan(215, {c.bad, {}, {}, {}});
    ASSERT_NE(s, nullptr);
    for (auto lp : c.want) EXPECT_EQ(Phys(s, 0, lp.first), lp.second) << "logical " << lp.first;
    for (uint32_t log = c.blocks.start; log <= c.blocks.end; ++log) {
      const uint32_t p = Phys(s, 0, log);
      EXPECT_TRUE(std::find(c.bad.begin(), c.bad.end(), p) == c.bad.end()) << "logical " << log << " on bad " << p;
      EXPECT_EQ(Phys(s, 1, log), log);
    }
    EXPECT_TRUE(Reports().empty());
    Release(s);
    host.SettingErase("SWP: Special Range Start Block");
    host.SettingErase("SWP: Special Range End Block");
  }
}

TEST_F(PageTable, PairsThatPushTheDataPastEndFailThatSocket) {
  // Twenty blocks with 18 of data. Bad blocks 1 and 3 take pairs 0-1 and 2-3, leaving 16, so DUT 0
  // fails. DUT 1 loses one pair, has exactly 18 left and must not be reported.
  Pages({Blocks(0, 19, 18 * 64)});
  host.SettingSet("SWP: Special Range Start Block", 0);
  host.SettingSet("SWP: Special Range End Block", 19);
  Mark();
  // Two bad blocks where the reserve holds two, but they cost two pairs.
  BadBlockMgr* s = Scan(215, {{1, 3}, {1}, {}, {}});
  ASSERT_NE(s, nullptr);
  EXPECT_THAT(Events(), Contains(std::string("Not enough blocks in partition 0 on DUT4 \n")));
  ASSERT_EQ(Reports().size(), 1u);
  EXPECT_EQ(Reports()[0].mask, 0x1);
  EXPECT_EQ(Reports()[0].op, AlgorithmTypes::READ);
}

}  // namespace
