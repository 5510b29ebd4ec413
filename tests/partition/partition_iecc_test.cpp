// Id 257: the strict sixteen-partition table, blocks outside the partitions
// on their own number, the on-chip ECC answer from a start block, and the
// event-log tables.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AlgorithmTypes.h"
#include "tests/partition/partition_fixture.h"

namespace {

using partitiontest::Bad;
using partitiontest::HostErrorOf;
using partitiontest::kN;
using partitiontest::kNo;
using partitiontest::Part;
using partitiontest::PartitionTest;

TEST_F(PartitionTest, IeccOnChipEccStartsAtItsBlock) {
  Table16({{0, 9, 8}});
  BadBlockMgr* s = Build(257);
  ASSERT_NE(s, nullptr);
  for (int b : {0, 99, 100, 4095}) EXPECT_EQ(s->QueryExpOnChipECCState(b), 15) << b;
  EXPECT_EQ(s->BB_QueryStyle(), BadBlockMgr::BBMARK_TABLE);
  int blk = 0, page = 7;
  EXPECT_EQ(s->BB_TableQueryPage(3, blk, page), 1);
  EXPECT_EQ(blk, 4095);
  EXPECT_EQ(page, 0);
  EXPECT_EQ(s->BB_TableQueryPage(4, blk, page), 0);
  EXPECT_EQ(s->BB_TableGetNumPages(), 0);
  Release(s);
  host.SettingSet("Internal ECC Starting Block #", 100);
  s = Build(257);
  for (int b : {0, 99}) EXPECT_EQ(s->QueryExpOnChipECCState(b), 0) << b;
  for (int b : {100, 4095}) EXPECT_EQ(s->QueryExpOnChipECCState(b), 15) << b;
}

TEST_F(PartitionTest, IeccSelectsTheDataAndKeepsOtherBlocksOnTheirNumber) {
  Table16({{0, 9, 8}, {10, 19, 8}});
  BadBlockMgr* s = Scan(257, {{}, {3}, {12, 19}, {}});
  ASSERT_NE(s, nullptr);
  std::vector<uint32_t> off = {8, 9};
  for (uint32_t b = 18; b < kN; ++b) off.push_back(b);
  EXPECT_EQ(Committed(), off);
  EXPECT_EQ(s->NumBlocksProgGet(), kN);
  EXPECT_EQ(s->NumBlocksReadGet(), kN);
  // Each socket's data against the partition rule; other blocks on their own number.
  for (uint32_t dut = 0; dut < 4; ++dut) {
    const std::vector<uint32_t> bad = dut == 1   ? std::vector<uint32_t>{3}
                                      : dut == 2 ? std::vector<uint32_t>{12, 19}
                                                 : std::vector<uint32_t>{};
    const std::vector<uint32_t> ref = partitiontest::Reference({{0, 9, 8}, {10, 19, 8}}, bad, 0);
    for (uint32_t log = 0; log < 40; ++log) {
      const uint32_t want = log < 20 ? ref[log] : log;
      EXPECT_EQ(Translate(s, log)[dut], want) << "DUT " << dut << " logical " << log;
    }
  }
  const sim::HostError e = HostErrorOf([&] { Translate(s, kN); });
  EXPECT_EQ(e.code, 552u);
  EXPECT_EQ(e.text, "Wrong Block # Passed In");
}

TEST_F(PartitionTest, IeccStrictTableErrorsRaise553BeforeAnySelection) {
  struct Case {
    std::vector<Part> parts;
    const char* text;
    const char* file = nullptr;  // the shared file that raises it (null: the scheme's)
  };
  const Case cases[] = {
      {{{0, 4096, 8}}, "Partition End Address exceeds device size.", "..\\MpfCore"},
      {{{0, kNo, 8}}, "Partition End Address exceeds device size."},
      {{{10, 9, 0}}, "Partition Start address exceeds end address."},
      {{{0, 9, 11}}, "Partition length exceeds partition size."},
      {{{0, 9, 8}, {9, 19, 8}}, "Partition overlap."},
      {{{kNo, kNo, 0}, {10, 19, 8}}, "Partition overlap."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Table16(c.parts);
    host.CallsClear();
    const sim::HostError e = BuildFails(257);
    EXPECT_EQ(e.code, 553u);
    EXPECT_EQ(e.text, c.text);
    EXPECT_EQ(e.file, c.file != nullptr ? std::string(c.file) : std::string("..\\BBMgr_MPF_IECC"));
    EXPECT_EQ(host.CallCount("SectorSelectSet"), 0u);
  }
}

TEST_F(PartitionTest, IeccWritesItsTablesToTheEventLog) {
  Table16({{0, 9, 8}, {10, 19, 8}});
  board.ActiveMaskSet(0x4);  // socket 2
  Mark();
  BadBlockMgr* s = Scan(257, {{}, {}, {5}, {}});
  ASSERT_NE(s, nullptr);
  std::vector<std::string> lines;
  for (const std::string& e : Events()) {
    if (e.rfind("Skt", 0) == 0 || e.rfind("  2", 0) == 0 || e.rfind("SKT:", 0) == 0) lines.push_back(e);
  }
  EXPECT_EQ(lines, (std::vector<std::string>{"Skt P StartB EndB Size BB", "  2 0    0    9    8    1",
                                             "  2 1   10   19    8    0", "SKT:2, Blocks mapped 5 --> 6"}));
}

TEST_F(PartitionTest, IeccMarkTableHasOneItemPerPageSize) {
  struct Case {
    uint32_t page;
    uint32_t item;
  };
  for (const Case& c : {Case{2048, 0}, Case{512, 5}}) {
    SCOPED_TRACE(c.page);
    params.page_size = c.page;
    params.spare_size = c.page / 32;
    Table16({{0, 9, 8}});
    BadBlockMgr* s = Build(257);
    ASSERT_NE(s, nullptr);
    uint32_t endAt = 0;
    EXPECT_EQ(Codes(s->GetSpecialBBmark(), &endAt), (std::map<uint32_t, int>{{c.item, 3}}));
    EXPECT_EQ(endAt, 63u);
    Release(s);
  }
}

}  // namespace
