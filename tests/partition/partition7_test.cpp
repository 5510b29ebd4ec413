// Version 2.1 variants on the partition core: limited areas (298), the
// shorter data offset with echoed settings (306), a maximum of bad blocks per
// partition with only populated sockets mapped (316); and the registration-
// only aliases naming their base's file.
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
using ::testing::ElementsAre;

class V21 : public partitiontest::PartitionTest {
 protected:
  static std::vector<uint32_t> Row(BadBlockMgr* s, uint32_t log) {
    uint32_t phys[4];
    s->BlockNumTranslate(log, phys);
    return {phys, phys + 4};
  }
  void Area(uint32_t n, uint32_t start, uint32_t end, uint32_t max) {
    const std::string k = "BBL Partition " + std::to_string(n) + " ";
    host.SettingSet(k + "Start", start);
    host.SettingSet(k + "End", end);
    host.SettingSet(k + "Maximum Num of BB Allowed", max);
  }
};

TEST_F(V21, LimitedAreasFailASocketPastTheirMaximum) {
  host.MisComparePolicySet(sim::SimHost::MisComparePolicy::kContinue);
  struct Case {
    const char* what;
    std::vector<Part> parts;
    Bad bad;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"area 1 over its maximum while partition 0 has room",
       {{0, 99, 90}},
       {{}, {12, 15}, {}, {}},
       {"Actual numbers of BB are over max number of BB allowed in the Special Area  1 on DUT3 \n"}},
      {"area 1 at its maximum", {{0, 99, 90}}, {{}, {12}, {}, {}}, {}},
      {"area and partition both over: the socket is named twice",
       {{0, 19, 19}},
       {{12, 15}, {}, {}, {}},
       {"Actual numbers of BB are over max number of BB allowed in the Special Area  1 on DUT4 \n",
        "Not enough blocks in partition 0 on DUT4 \n"}},
      {"an unused partition 3 never checks area 4",
       {{0, 99, 90}, {100, 199, 90}, {200, 299, 90}, {kNo, kNo, 0}},
       {{}, {}, {50}, {}},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Table21(c.parts, 0);
    Area(1, 10, 19, 1);
    Area(4, 0, 99, 0);
    Mark();
    BadBlockMgr* s = Scan(298, c.bad);
    std::vector<std::string> ev = Events();
    ev.erase(ev.begin());  // "Bad blocking scheme = "
    EXPECT_EQ(ev, c.lines);
    EXPECT_EQ(Reports().size(), c.lines.size());
    for (const sim::MisCompareRecord& r : Reports()) EXPECT_EQ(r.op, AlgorithmTypes::READ);
    Release(s);
  }
  // Without its keys an area never fails; an End past the device is refused.
  for (uint32_t n = 1; n <= 16; ++n) {
    const std::string k = "BBL Partition " + std::to_string(n) + " ";
    host.SettingErase(k + "Start");
    host.SettingErase(k + "End");
    host.SettingErase(k + "Maximum Num of BB Allowed");
  }
  Table21({{0, 99, 90}}, 0);
  Mark();
  Release(Scan(298, {{1, 2, 3}, {}, {}, {}}));
  EXPECT_TRUE(Reports().empty());
  Area(16, 0, kN + 1, 0);
  sim::HostError e = BuildFails(298);
  EXPECT_EQ(e.code, 553u);
  EXPECT_EQ(e.text, "BBL Partition End Address exceeds device size.");
  EXPECT_EQ(e.file, "..\\BBMgr_QMP_v21_En_with_BB_Limitation");
}

TEST_F(V21, MultiFormatCountsTheOffsetOneBlockShorterAndEchoes) {
  Table21({{10, 19, 5}}, 2);
  host.SettingSet("QMP Partition 0 Length", 0x80000005u);
  Mark();
  BadBlockMgr* s = Scan(306, {{}, {10}, {}, {}});
  EXPECT_THAT(Events(), ElementsAre("Bad blocking scheme = Qualcomm Multi PartFormat 2.1", "m_num_partitions = 1\n",
                                    "m_data_offset = 270336\n", "QMP Partition 0 Length = 0x5\n"));
  // Only block 0 is header; image blocks 11 .. 15 hold the data.
  std::vector<uint32_t> off = Committed();
  EXPECT_EQ(off.front(), 0u);
  for (uint32_t b = 1; b < 20; ++b) {
    EXPECT_EQ(std::find(off.begin(), off.end(), b) == off.end(), b >= 11 && b <= 15) << b;
  }
  EXPECT_THAT(Row(s, 11), ElementsAre(10u, 11u, 10u, 10u));
  EXPECT_THAT(Row(s, 15), ElementsAre(14u, 15u, 14u, 14u));
  Release(s);
  // The offset must hold the block it is counted short by.
  Table21({{10, 19, 5}}, 0);
  sim::HostError e = BuildFails(306);
  EXPECT_EQ(e.code, 553u);
  EXPECT_EQ(e.text, "Partition table not supported: QMP Data Offset must be at least one block.");
  EXPECT_EQ(e.file, "..\\BBMgr_QualcommMultiFormat_21");
}

TEST_F(V21, MaxBadBlocksPerPartitionAndOnlyPopulatedSocketsMapped) {
  host.MisComparePolicySet(sim::SimHost::MisComparePolicy::kContinue);
  Table21({{0, 99, 50}, {100, 199, 50}}, 0);
  host.SettingSet("QMP Partition 0 Attribute", 0);
  host.SettingSet("QMP Partition 1 Attribute", 10);
  board.ActiveMaskSet(0x5);  // sockets 4 and 2; 3 and 1 empty
  Mark();
  BadBlockMgr* s = Scan(316, {{40}, {40}, {150}, {41}});
  EXPECT_THAT(Events(), ElementsAre("Bad blocking scheme = QMP v2.1 with Max Bad Blocks",
                                    "Not enough blocks in partition 0 on Skt4 \n"));
  ASSERT_EQ(Reports().size(), 1u);
  EXPECT_EQ(Reports()[0].mask, 0x1);
  EXPECT_THAT(Row(s, 40), ElementsAre(41u, kNo, 40u, kNo));
  EXPECT_THAT(Row(s, 150), ElementsAre(150u, kNo, 151u, kNo));
  Release(s);
  host.SettingErase("QMP Partition 1 Attribute");
  sim::HostError e = BuildFails(316);
  EXPECT_EQ(e.text, "Missing parameter: QMP Partition 1 Attribute");
  EXPECT_EQ(e.file, "..\\BBMgr_QualcommMPF_21_MaxBB");
}

TEST_F(V21, EachVariantsClassLinesAndMarkPosition) {
  const std::pair<uint32_t, const char*> classes[] = {{298, "BBMgr_QMP_v21_En_with_BB_Limitation"},
                                                      {306, "BBMgr_QualcommMultiFormat_21"},
                                                      {316, "BBMgr_QualcommMPF_21_MaxBB"}};
  for (const auto& [id, name] : classes) {
    SCOPED_TRACE(id);
    Table21({{0, 9, 8}}, 1);
    host.SettingSet("QMP Partition 0 Attribute", 5);
    host.SettingSet("BB Mark position", 63);
    EXPECT_EQ(BuildFails(id).text, "BB Mark position outside the mark table.");
    host.SettingSet("BB Mark position", 2);
    const size_t live = host.MemLiveCount();
    BadBlockMgr* s = Scan(id, {{}, {}, {}, {}});
    uint32_t endAt = 0;
    EXPECT_EQ(Codes(s->GetSpecialBBmark(), &endAt), (std::map<uint32_t, int>{{0, 3}, {2, 3}}));
    EXPECT_EQ(endAt, 63u);
    EXPECT_EQ(s->NumBlocksProgGet(), kN);
    sim::kernel::DebugClear();
    Release(s);
    EXPECT_EQ(sim::kernel::DebugOutput(),
              std::string(name) + ": dtor\nBBMgr_Qualcomm: dtor\nBBMgr_Skip: dtor\nBadBlockMgr: dtor\n");
    EXPECT_EQ(host.MemLiveCount(), live);
  }
}

// An alias is its base in every respect: the base's file in its errors.
TEST_F(V21, RegistrationOnlyIdsNameTheirBasesFile) {
  for (uint32_t id : {266u, 293u}) {
    Table21({{10, 5, 8}}, 0);
    EXPECT_EQ(BuildFails(id).file, "..\\BBMgr_QualcommMPF_21");
    EXPECT_EQ(FileOf(id), id == 266 ? "..\\BBMgr_QualcommMPF_21_Enhance" : "..\\BBMgr_QMP_with_Partial_OOB_Region");
  }
  for (uint32_t id : {167u, 256u, 292u, 294u, 296u, 330u, 331u, 332u}) {
    Table16({{0, 9, 11}});
    EXPECT_EQ(BuildFails(id).file, "..\\BBMgr_QualcommMPF");
  }
  EXPECT_EQ(FileOf(330), "..\\BBMgr_MP_AM3554_BCH8_UBI");
}

}  // namespace
