// Version 2.1 variants on the partition core: limited areas (298), the
// shorter data offset with echoed settings (306), a maximum of bad blocks per
// partition with only populated sockets mapped (316); and the registration-
// only aliases naming their base's file.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "AlgImagePaging.h"
#include "AlgorithmTypes.h"
#include "tests/partition/partition_fixture.h"

namespace {

using bbmtest::HostErrorOf;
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
      {"area and partition both over: the socket is named once",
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
    // Each case fails at most one socket, reported once.
    EXPECT_EQ(Reports().size(), c.lines.empty() ? 0u : 1u);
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
  EXPECT_EQ(e.file, "..\\MpfCore");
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
  EXPECT_EQ(e.file, "..\\MpfCore");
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

// An alias is its base in every respect; its table errors are the partition
// core's, whichever id runs it.
TEST_F(V21, RegistrationOnlyIdsNameTheirBasesFile) {
  for (uint32_t id : {266u, 293u}) {
    Table21({{10, 5, 8}}, 0);
    EXPECT_EQ(BuildFails(id).file, "..\\MpfCore");
    EXPECT_EQ(FileOf(id), id == 266 ? "..\\BBMgr_QualcommMPF_21_Enhance" : "..\\BBMgr_QMP_with_Partial_OOB_Region");
  }
  for (uint32_t id : {167u, 256u, 292u, 294u, 296u, 330u, 331u, 332u}) {
    Table16({{0, 9, 11}});
    EXPECT_EQ(BuildFails(id).file, "..\\MpfCore");
  }
  EXPECT_EQ(FileOf(330), "..\\BBMgr_MP_AM3554_BCH8_UBI");
}

}  // namespace

namespace {

// ------------------------------------------------------------ 284 DaVinci

class DaVinci : public partitiontest::PartitionTest {
 protected:
  void SetUp() override { host.SettingSet("Debug Messages in Eventlog", 1); }
  static std::vector<uint32_t> Row(BadBlockMgr* s, uint32_t log) {
    uint32_t phys[4];
    s->BlockNumTranslate(log, phys);
    return {phys, phys + 4};
  }
};

TEST_F(DaVinci, LayoutErrorsInTheirOrder) {
  struct Case {
    std::vector<Part> parts;
    const char* text;
    const char* file = nullptr;  // the shared file that raises it (null: the scheme's)
  };
  const Case cases[] = {
      {{{kNo, kNo, 0}, {10, 19, 5}}, "Partition overlap."},
      {{{0, 9, 5}, {9, 19, 5}}, "Partition overlap."},
      {{{0, 9, 5}, {19, 10, 5}}, "Partition Start address exceeds end address."},
      {{{0, 9, 11}}, "Partition length exceeds partition size."},
      {{{0, kN, 5}}, "Partition End Address exceeds device size.", "..\\MpfCore"},
      {{{0, 9, 5}, {10, kNo, 5}},
       "Partition table not supported: QMP Partition 2 ends beyond the device.",
       "..\\MpfCore"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Table16(c.parts);
    host.CallsClear();
    sim::HostError e = BuildFails(284);
    EXPECT_EQ(e.code, 553u);
    EXPECT_EQ(e.text, c.text);
    EXPECT_EQ(e.file, c.file != nullptr ? std::string(c.file) : std::string("..\\BBMgr_MPF_DaVinci"));
    EXPECT_EQ(host.CallCount("SectorSelectSet"), 0u);
  }
}

TEST_F(DaVinci, FirstTwoInPlaceLaterOnesSkipAndTheReport) {
  host.MisComparePolicySet(sim::SimHost::MisComparePolicy::kContinue);
  host.SettingErase("Debug Messages in Eventlog");
  Table16({{0, 9, 6}, {10, 19, 8}, {20, 29, 6}, {30, 39, 6}});
  Mark();
  BadBlockMgr* s = Scan(284, {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, {3, 22}, {}, {}});
  const std::regex built(
      "BBMgr_MPF_DaVinci was built on [A-Z][a-z]{2} [ 0-9][0-9] [0-9]{4} [0-9:]{8}    Bbt-P\\?:50 dbg:1");
  const std::vector<std::string> ev = Events();
  ASSERT_GE(ev.size(), 2u);
  EXPECT_TRUE(std::regex_match(ev[1], built)) << ev[1];
  // DUT 0 (socket 4) has every block of partition 0 bad; block 0 bad fails it at the base.
  EXPECT_EQ(s->BB_QueryStyle(), BadBlockMgr::BBMARK_TABLE);
  EXPECT_EQ(s->BBMDisturbBlankCheck(), 1);
  EXPECT_EQ(s->GetNumBlocksPreProg(), 0);
  Release(s);

  Table16({{0, 9, 6}, {10, 19, 8}, {20, 29, 6}, {30, 39, 6}});
  Mark();
  s = Scan(284, {{}, {3, 22}, {10, 11, 12, 13, 14, 15, 16, 17, 18, 19}, {1, 2, 3, 4, 5, 6, 7, 8, 9}});
  std::vector<std::string> lines = Events();
  lines.erase(lines.begin(), lines.begin() + 2);
  const std::vector<std::string> want = {
      "Not enough good blocks in partition 1 on DUT2 \n",
      "Skt P StartB EndB Size BB",
      "  1 0    0    9    6    9",
      "  1 1   10   19    8    0",
      "  1 2   20   29    6    0",
      "  1 3   30   39    6    0",
      // Socket 2 failed: it is out of the device set, so it gets no lines.
      "Skt P StartB EndB Size BB",
      "  3 0    0    9    6    1",
      "  3 1   10   19    8    0",
      "  3 2   20   29    6    1",
      "  3 3   30   39    6    0",
      "Skt P StartB EndB Size BB",
      "  4 0    0    9    6    0",
      "  4 1   10   19    8    0",
      "  4 2   20   29    6    0",
      "  4 3   30   39    6    0",
      "SKT:3, Blocks mapped 22 --> 23",
  };
  EXPECT_EQ(lines, want);
  ASSERT_EQ(Reports().size(), 1u);
  EXPECT_EQ(Reports()[0].mask, 0x4);
  // Partition 0 with one good block of ten (socket 1) does not fail; in place a bad
  // block has no block on its socket, later partitions skip.
  EXPECT_THAT(Row(s, 3), ElementsAre(3u, kNo, 3u, kNo));
  EXPECT_THAT(Row(s, 11), ElementsAre(11u, 11u, kNo, 11u));
  EXPECT_THAT(Row(s, 22), ElementsAre(22u, 23u, 22u, 22u));
  EXPECT_EQ(HostErrorOf([&] { Row(s, kN); }).text, "Wrong Block # Passed In");
}

TEST_F(DaVinci, BootAreaSignatureAndLeftOutBadBlocks) {
  std::vector<uint8_t> image(4 * 64 * 2112, 0x5A);
  struct Case {
    uint8_t b1, b2, b3;
    bool passes;
  };
  const Case cases[] = {{0xED, 0xAC, 0xA1, true},
                        {0x00, 0xAC, 0x12, true},
                        {0xED, 0x00, 0x00, true},
                        {0xFF, 0xFF, 0xFF, false},
                        {0x12, 0x34, 0x56, false}};
  Table16({{0, 9, 6}, {10, 99, 80}});
  BadBlockMgr* s = Scan(284, {{}, {2}, {}, {}});
  const long page0 = At(1, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.b1));
    image[page0 + 1] = c.b1;
    image[page0 + 2] = c.b2;
    image[page0 + 3] = c.b3;
    image[page0 + 4] = 0x77;
    for (uint32_t op : {HOST_OP_PROGRAM, HOST_OP_VERIFY, HOST_OP_READ}) {
      host.HostOpSet(op);
      Mark();
      if (c.passes || op == HOST_OP_READ) {
        Pages(s, image, 1, 0);
        EXPECT_TRUE(Events().empty());
        continue;
      }
      sim::HostError e = HostErrorOf([&] { Pages(s, image, 1, 0); });
      EXPECT_EQ(e.code, 552u);
      EXPECT_EQ(e.text, "Signature missing in image.");
      char line[80];
      std::snprintf(line, sizeof line, "Image does not have proper Signature- %2X %2X %2X 77!", c.b1, c.b2, c.b3);
      EXPECT_EQ(Events(), std::vector<std::string>{line});
    }
  }
  // A bad block of partition 0 is left out on its socket, with the line on page 0.
  host.HostOpSet(HOST_OP_PROGRAM);
  Mark();
  auto pages = Pages(s, image, 2, 0);
  EXPECT_EQ(pages.first, BadBlockMgr::DATA_MODE_PER_SOCKET);
  EXPECT_EQ(pages.second[1], -1);
  EXPECT_EQ(pages.second[0], At(2, 0));
  EXPECT_EQ(Events(), std::vector<std::string>{"Device bad block igored DUT 3 block#: 2"});
  Mark();
  pages = Pages(s, image, 2, 5);
  EXPECT_EQ(pages.second[1], -1);
  EXPECT_TRUE(Events().empty());
  Release(s);

  // "Kernel Block #" 0: no boot area, no signature test, no line; the bad
  // block still has no block on its socket.
  host.SettingSet("Kernel Block #", 0);
  Table16({{0, 9, 6}, {10, 99, 80}});
  s = Scan(284, {{}, {2}, {}, {}});
  image[page0 + 1] = image[page0 + 2] = image[page0 + 3] = 0xFF;
  Mark();
  Pages(s, image, 1, 0);
  pages = Pages(s, image, 2, 0);
  EXPECT_EQ(pages.second[1], -1);
  EXPECT_TRUE(Events().empty());
}

TEST_F(DaVinci, MarkTableBySizeAndSettings) {
  struct Case {
    uint32_t page, spare, valid, offset;
    std::map<uint32_t, int> codes;
  };
  const Case cases[] = {
      {2048, 64, 0, 0, {{0, 3}}}, {512, 16, 0, 0, {{5, 3}}}, {2048, 64, 1, 2, {{0, 3}, {2, 3}}}, {2048, 64, 1, 63, {}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page);
    params.page_size = c.page;
    params.spare_size = c.spare;
    host.SettingSet("Special BB Mark Valid", c.valid);
    host.SettingSet("Bad Block Marker Offset", c.offset);
    Table16({{0, 9, 6}});
    if (c.codes.empty()) {
      EXPECT_EQ(BuildFails(284).text, "Bad Block Marker Offset outside the mark table.");
      continue;
    }
    BadBlockMgr* s = Build(284);
    uint32_t endAt = 0;
    EXPECT_EQ(Codes(s->GetSpecialBBmark(), &endAt), c.codes);
    EXPECT_EQ(endAt, 63u);
    sim::kernel::DebugClear();
    Release(s);
    EXPECT_EQ(sim::kernel::DebugOutput().rfind("BBMgr_MPF_DaVinci: dtor\n", 0), 0u);
  }
}

}  // namespace

namespace {

// ------------------------------------------------------------ 337 styles

class Styles : public partitiontest::PartitionTest {
 protected:
  // Only the keys given; the rest stay missing.
  void Keys(uint32_t n, const Part& p, uint32_t style) {
    const std::string k = "QMP Partition " + std::to_string(n) + " ";
    host.SettingSet(k + "Start", p.start);
    host.SettingSet(k + "End", p.end);
    host.SettingSet(k + "Length", p.length);
    host.SettingSet(k + "Attribute", style);
  }
  static std::vector<uint32_t> Row(BadBlockMgr* s, uint32_t log) {
    uint32_t phys[4];
    s->BlockNumTranslate(log, phys);
    return {phys, phys + 4};
  }
};

TEST_F(Styles, InPlaceAndSkippingPartitionsFromOptionalKeys) {
  Keys(1, {0, 19, 15}, 0);
  Keys(2, {100, 199, 90}, kNo);  // style 0xFFFFFFFF: skip
  Mark();
  BadBlockMgr* s = Scan(337, {{101}, {12}, {}, {}});
  EXPECT_THAT(Events(), ElementsAre("Bad blocking scheme = Multiple Partition Style",
                                    "Partition#0: start = 0x0, end = 0x13, length = 0xF style = 0x0\n",
                                    "Partition#1: start = 0x64, end = 0xC7, length = 0x5A style = 0x1\n",
                                    "style: 0x00, None; 0x01, skip bb; other, not supportted!\n",
                                    "BB Mark Location = #2048, m_bbmarkmask = 0xFF00\n"));
  std::vector<uint32_t> off = Committed();
  EXPECT_EQ(off.size(), kN - 15 - 90);
  EXPECT_EQ(off.front(), 15u);
  EXPECT_EQ(std::count(off.begin(), off.end(), 190u), 1);
  EXPECT_THAT(Row(s, 12), ElementsAre(12u, 12u, 12u, 12u));
  EXPECT_THAT(Row(s, 101), ElementsAre(102u, 101u, 101u, 101u));
  std::vector<uint8_t> image(200 * 64 * 2112, 0x5A);
  for (uint32_t page : {0u, 63u}) {
    const auto pages = Pages(s, image, 12, page);
    EXPECT_EQ(pages.first, BadBlockMgr::DATA_MODE_PER_SOCKET);
    EXPECT_EQ(pages.second[1], -1);
    EXPECT_EQ(pages.second[0], At(12, page));
  }
  EXPECT_EQ(Pages(s, image, 101, 0).first, BadBlockMgr::DATA_MODE_SHARED);
  // A block in no partition has no block (a read walks every block), the image's page.
  EXPECT_THAT(Row(s, 16), ElementsAre(kNo, kNo, kNo, kNo));
  EXPECT_EQ(Pages(s, image, 16, 0).first, BadBlockMgr::DATA_MODE_SHARED);
  EXPECT_EQ(s->BBMDisturbBlankCheck(), 1);
  sim::kernel::DebugClear();
  Release(s);
  EXPECT_EQ(sim::kernel::DebugOutput(), "BBMgr_MultiPartitionStyle: dtor\nBadBlockMgr: dtor\n");
}

TEST_F(Styles, OtherStylesAndTheSkipThatWouldSpillPastEnd) {
  Keys(1, {0, 9, 8}, 2);
  Mark();
  BadBlockMgr* s = Scan(337, {{}, {}, {}, {}});
  EXPECT_EQ(Events().at(1), "Partition#0: start = 0x0, end = 0x9, length = 0x8 style = 0x2\n");
  EXPECT_EQ(HostErrorOf([&] { Row(s, 3); }).code, 40u);
  EXPECT_EQ(s->BBMDisturbBlankCheck(), 0);
  Release(s);

  // Three bad blocks where the reserve holds two: that socket fails, and a
  // block whose good block would lie past End has none there.
  host.MisComparePolicySet(sim::SimHost::MisComparePolicy::kContinue);
  Keys(1, {0, 9, 8}, 1);
  Keys(2, {10, 19, 8}, 1);
  Mark();
  s = Scan(337, {{}, {}, {2, 3, 4}, {}});
  EXPECT_EQ(Events().back(), "Not enough blocks in partition 0 on SKT 2 \n");
  ASSERT_EQ(Reports().size(), 1u);
  EXPECT_EQ(Reports()[0].mask, 0x4);
  EXPECT_EQ(Row(s, 7)[2], kNo);
  EXPECT_EQ(Row(s, 6)[2], 9u);
  EXPECT_EQ(Row(s, 10)[2], 10u) << "the next partition keeps its blocks";
  std::vector<uint8_t> image(20 * 64 * 2112, 0x5A);
  EXPECT_EQ(Pages(s, image, 7, 0).second[2], -1);
  Release(s);

  // An x16 part is warned about and works the same.
  params.data_width = 16;
  params.page_size = 1024;
  params.spare_size = 32;
  Mark();
  s = Scan(337, {{}, {}, {}, {}});
  const std::vector<std::string> ev = Events();
  EXPECT_NE(std::find(ev.begin(), ev.end(),
                      "Warning: Mixed style for 16bit device has not been implemented yet. Only support remapping "
                      "function under 16bit mode.\n"),
            ev.end());
}

}  // namespace
