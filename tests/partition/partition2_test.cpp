// The sixteen-partition variants on the partition core: program maps, mark
// tables and wordings per class, the system-view renumbering, valid-page
// counts, main-area page checks and the blank-page skip.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "AlgorithmTypes.h"
#include "bbm/partition/BBMgr_QMPwithSpecialBBM.h"
#include "bbm/partition/BBMgr_QX710_Broadcom.h"
#include "sim/kernel/SimKernel.h"
#include "tests/partition/partition_fixture.h"

namespace {

using partitiontest::Bad;
using partitiontest::kN;
using partitiontest::kNo;
using partitiontest::Part;
using partitiontest::PartitionTest;
using partitiontest::Reference;

// ------------------------------------------------------------ program maps

TEST_F(PartitionTest, EachVariantsProgramMapAgainstId26) {
  struct Case {
    const char* what;
    std::vector<Part> parts;
    std::vector<uint32_t> differ;  // blocks id 105 leaves selected where id 26 does not
  };
  std::vector<Part> all16;
  for (uint32_t n = 0; n < 15; ++n) all16.push_back({n * 20, n * 20 + 19, 18});
  std::vector<Part> full = all16;
  full.push_back({4000, 4095, 90});
  std::vector<Part> shortEnd = all16;
  shortEnd.push_back({4000, 4049, 40});
  const Case cases[] = {
      {"three partitions", {{0, 9, 8}, {10, 19, 8}, {30, 39, 2}}, {}},
      {"partition 16 up to the last block", full, {4090, 4091, 4092, 4093, 4094, 4095}},
      {"partition 16 ending early", shortEnd, {4040, 4041, 4042, 4043, 4044, 4045, 4046, 4047, 4048, 4049}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::vector<uint32_t>> off;
    for (uint32_t id : {26u, 105u, 136u, 153u, 190u, 217u, 219u, 231u, 86u}) {
      host.CallsClear();
      for (uint32_t b = 0; b < kN; ++b) host.SectorSelectSet(SECTOR_MAP_PROG, b, 1);
      host.SectorMapCommit();
      host.CallsClear();
      Table16(c.parts);
      if (id == 136) {
        for (uint32_t n = 0; n < 16; ++n) {
          const Part p = n < c.parts.size() ? c.parts[n] : Part{kNo, kNo, 0};
          const std::string k = "IMP Partition " + std::to_string(n + 1);
          host.SettingSet(k + " Start", p.start);
          host.SettingSet(k + " End", p.end);
          host.SettingSet(k + " Length", p.length);
        }
      }
      BadBlockMgr* s = Build(id);
      ASSERT_NE(s, nullptr) << id;
      EXPECT_EQ(host.CallCount("SectorMapCommit"), 16u) << id;
      off.push_back(Committed());
      Release(s);
    }
    std::vector<uint32_t> marvell = off[0];
    for (uint32_t b : c.differ) marvell.erase(std::find(marvell.begin(), marvell.end(), b));
    EXPECT_EQ(off[1], marvell) << "id 105";
    for (size_t k = 2; k < off.size(); ++k) EXPECT_EQ(off[k], off[0]) << "variant " << k;
  }
}

TEST_F(PartitionTest, MarvellPlacesPartition16sReserveInsidePartition16) {
  std::vector<Part> parts;
  for (uint32_t n = 0; n < 15; ++n) parts.push_back({n * 20, n * 20 + 19, 18});
  parts.push_back({4000, 4095, 90});
  Table16(parts);
  // Seven bad blocks in partition 16 on DUT 1: its reserve has no good
  // block left for the last logical block of the partition.
  const Bad bad{{}, {4000, 4001, 4002, 4003, 4004, 4005, 4006}, {}, {}};
  BadBlockMgr* s = Scan(105, bad);
  ASSERT_NE(s, nullptr);
  for (uint32_t dut = 0; dut < 4; ++dut) {
    const std::vector<uint32_t> want = Reference(parts, bad[dut], 0);
    for (uint32_t log = 3990; log < kN; ++log) {
      uint32_t phys[4];
      s->BlockNumTranslate(log, phys);
      ASSERT_EQ(phys[dut], want[log]) << "DUT " << dut << " logical " << log;
    }
  }
  uint32_t phys[4];
  s->BlockNumTranslate(4095, phys);
  EXPECT_EQ(phys[1], kNo);
  EXPECT_EQ(phys[0], 4095u);
}

// ------------------------------------------------------------- mark tables

TEST_F(PartitionTest, VariantMarkTablesByWidthAndMainSize) {
  struct Case {
    uint32_t id;
    uint8_t width;
    uint32_t mainWords, spareWords;
    std::map<uint32_t, int> codes;
    uint32_t endAt;
    int has;
  };
  const Case cases[] = {
      {105, 8, 2048, 64, {{0, 3}, {5, 3}}, 6, 1},
      {105, 16, 1024, 32, {{0, 1}, {5, 1}}, 6, 1},
      {136, 8, 2048, 64, {{0, 3}, {52, 3}, {53, 3}}, 54, 1},
      {136, 16, 1024, 32, {{0, 1}, {26, 1}, {27, 1}}, 28, 1},
      {136, 8, 512, 16, {{0, 3}, {52, 3}, {53, 3}}, 54, 0},
      {190, 8, 512, 16, {{0, 3}, {5, 3}}, 63, 1},
      {190, 8, 4096, 224, {{0, 3}}, 63, 1},
      {221, 8, 2048, 64, {{0, 3}}, 63, 1},
      {153, 8, 2048, 64, {{0, 3}}, 63, 1},
      {217, 8, 512, 16, {{0, 3}, {5, 3}}, 15, 1},
      {217, 8, 2048, 64, {{0, 3}}, 63, 1},
      {217, 16, 2048, 112, {{0, 1}}, 223, 1},
      {26, 8, 2048, 64, {{0, 3}}, 63, 1},
      {219, 8, 2048, 64, {{0, 3}}, 63, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.id) + " x" + std::to_string(c.width) + " " + std::to_string(c.mainWords));
    params.data_width = c.width;
    params.page_size = c.mainWords;
    params.spare_size = c.spareWords;
    Table16({{0, 9, 8}});
    if (c.id == 136) {
      for (uint32_t n = 0; n < 16; ++n) {
        const std::string k = "IMP Partition " + std::to_string(n + 1);
        host.SettingSet(k + " Start", n == 0 ? 0 : kNo);
        host.SettingSet(k + " End", n == 0 ? 9 : kNo);
        host.SettingSet(k + " Length", n == 0 ? 8 : 0);
      }
    }
    BadBlockMgr* s = Build(c.id);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->HasSpecialBBmark(), c.has);
    uint32_t endAt = 0;
    EXPECT_EQ(Codes(s->GetSpecialBBmark(), &endAt), c.codes);
    EXPECT_EQ(endAt, c.endAt);
    Release(s);
  }
  // 217 with a main area its table has no size for.
  params.data_width = 8;
  params.page_size = 8192;
  params.spare_size = 448;
  Table16({{0, 9, 8}});
  const sim::HostError e = BuildFails(217);
  EXPECT_EQ(e.code, 553u);
  EXPECT_EQ(e.text, "Page Size is not supported");
  EXPECT_EQ(e.file, "..\\BBMgr_Skip_MPF_OMAP");
}

// A host error's file and line lead to the code that raises it: the scheme's
// unit for its own check, the partition core's file for the core's.
TEST_F(PartitionTest, AnErrorsFileAndLineHoldTheRaisingCall) {
  const auto sourceLine = [](const sim::HostError& e) {
    const std::string stem = e.file.substr(3);  // after "..\"
    std::ifstream in(std::string(NAND_SOURCE_DIR) + "/bbm/partition/" + stem + ".cpp");
    std::string line;
    for (uint32_t n = 0; n < e.line && std::getline(in, line);) ++n;
    return in ? line : std::string();
  };
  Table16({{0, 9, 11}});
  const sim::HostError core = BuildFails(26);
  EXPECT_EQ(core.text, "Partition table not supported: QMP Partition 1 holds more data than blocks.");
  EXPECT_EQ(core.file, "..\\MpfCore");
  EXPECT_THAT(sourceLine(core), ::testing::AllOf(::testing::HasSubstr("__LINE__"),
                                                 ::testing::HasSubstr("\"holds more data than blocks\"")));
  params.page_size = 8192;
  params.spare_size = 448;
  Table16({{0, 9, 8}});
  const sim::HostError own = BuildFails(217);
  EXPECT_EQ(own.file, "..\\BBMgr_Skip_MPF_OMAP");
  EXPECT_THAT(sourceLine(own), ::testing::AllOf(::testing::HasSubstr("__LINE__"),
                                                ::testing::HasSubstr("\"Page Size is not supported\"")));
}

TEST_F(PartitionTest, OverflowWordingAndFileOfEachClass) {
  struct Case {
    uint32_t id;
    const char* line;
  };
  const Case cases[] = {
      {105, "Not enough blocks in partition 0 on DUT4 \n"},  {153, "Not enough blocks in partition 0 on DUT4 \n"},
      {190, "Not enough blocks in partition 0 on DUT4 \n"},  {217, "Not enough blocks in partition 0 on SKT 4 \n"},
      {219, "Not enough blocks in partition 0 on SKT 4 \n"}, {231, "Not enough blocks in partition 0 on SKT 4 \n"},
      {86, "Not enough blocks in partition 0 on DUT4 \n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    Table16({{0, 9, 8}});
    Mark();
    // Three bad blocks where the reserve holds two; 86 counts in system blocks.
    const Bad bad = c.id == 86 ? Bad{{4064, 4065, 4066}, {}, {}, {}} : Bad{{1, 2, 3}, {}, {}, {}};
    BadBlockMgr* s = Scan(c.id, bad);
    ASSERT_NE(s, nullptr);
    EXPECT_THAT(Events(), ::testing::Contains(std::string(c.line)));
    ASSERT_EQ(Reports().size(), 1u);
    EXPECT_EQ(Reports()[0].mask, 0x1);
    EXPECT_EQ(Reports()[0].op, AlgorithmTypes::READ);
    Release(s);
    Table16({{10, 9, 8}});
    const sim::HostError e = BuildFails(c.id);
    EXPECT_EQ(e.code, 553u);
    EXPECT_EQ(e.file, "..\\MpfCore");  // a refused table is the partition core's
  }
}

// ------------------------------------------------------------ XOR remapping

TEST_F(PartitionTest, XorRemappingIsAnInvolutionHereAndWalksInSystemOrder) {
  Table16({{0, 9, 8}, {32, 41, 8}});
  // Device 4065 (system 1) bad on DUT 0; devices 31 and 32 (systems 4095
  // and 4032) on DUT 2.
  const Bad bad{{4065}, {}, {31, 32}, {}};
  auto* s = dynamic_cast<BBMgr_QX710_Broadcom*>(Scan(86, bad));
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->m_dwStartOffset, 0u);
  EXPECT_EQ(s->HasSpecialBBmark(), 0);
  for (uint32_t d = 0; d < kN; ++d) {
    ASSERT_EQ(s->ToSystem(d), d ^ 0xFE0u);
    ASSERT_EQ(s->ToDevice(s->ToSystem(d)), d);
  }
  EXPECT_THAT(std::vector<uint32_t>(s->m_pdwXorBadList[2], s->m_pdwXorBadList[2] + s->m_dwXorBadCnt[2]),
              ::testing::ElementsAre(4032u, 4095u));
  const uint32_t want0[] = {4064, 4066, 4067, 4068, 4069, 4070, 4071, 4072};
  for (uint32_t log = 0; log < 8; ++log) {
    uint32_t phys[4];
    s->BlockNumTranslate(log, phys);
    EXPECT_EQ(phys[0], want0[log]) << log;
    EXPECT_EQ(phys[1], 4064 + log) << log;
  }
  // System 32 ... is device 4032 ...; system 4032 (device 32) is bad on DUT 2
  // but lies outside both partitions.
  uint32_t phys[4];
  s->BlockNumTranslate(32, phys);
  EXPECT_EQ(phys[2], 4032u);
  // The program map is in system numbers: 8, 9 and 18 ... deselected.
  std::vector<uint32_t> off = Committed();
  EXPECT_TRUE(std::find(off.begin(), off.end(), 8u) != off.end());
  EXPECT_TRUE(std::find(off.begin(), off.end(), 0u) == off.end());

  // A 128 MiB part of 1,024 blocks: offset 0x18000000, system 0 at device 992.
  Release(s);
  params.dev_blocks = 1024;
  params.img_blocks = 1024;
  Table16({{0, 9, 8}});
  auto* small = dynamic_cast<BBMgr_QX710_Broadcom*>(Scan(86, {{}, {}, {}, {}}));
  ASSERT_NE(small, nullptr);
  EXPECT_EQ(small->m_dwStartOffset, 0x18000000u);
  small->BlockNumTranslate(0, phys);
  EXPECT_EQ(phys[0], 992u);
  EXPECT_EQ(small->ToSystem(992), 0u);
}

// ------------------------------------------------------------ valid pages

TEST_F(PartitionTest, ValidPageCountsLeaveTheLastDataBlocksTailUnprogrammed) {
  std::vector<Part> parts = {{0, 9, 3}, {10, 19, 3}, {20, 29, 3}, {30, 39, 3}, {40, 49, 3}, {50, 59, 3}};
  // Partitions 1 to 6 used: only the counts of 5 and 6 are required.
  Table16(parts);
  host.SettingSet("QMP Partition 5 validpagecnt", 150);
  host.SettingSet("QMP Partition 6 validpagecnt", 100);
  BadBlockMgr* s = Scan(221, {{}, {}, {}, {}});
  ASSERT_NE(s, nullptr);
  std::vector<uint8_t> image(80u * 64 * 2112, 0x5A);
  host.HostOpSet(HOST_OP_PROGRAM);
  struct Case {
    uint32_t blk, page;
    bool data;
  };
  const Case cases[] = {
      {42, 22, true}, {42, 23, false}, {42, 63, false},
      {41, 63, true}, {40, 0, true},   {52, 63, true},  // 100 wraps: every page
      {2, 63, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.blk) + "/" + std::to_string(c.page));
    const auto got = Pages(s, image, c.blk, c.page);
    EXPECT_EQ(got.first, BadBlockMgr::DATA_MODE_SHARED);
    for (unsigned i = 0; i < 4; ++i) EXPECT_EQ(got.second[i], c.data ? At(c.blk, c.page) : -1);
  }
  EXPECT_EQ(ReadPage(s, image, 42, 63), At(42, 63)) << "read jobs get every page";
  Release(s);
  // A used partition 5 without its count.
  Table16(parts);
  host.SettingErase("QMP Partition 5 validpagecnt");
  const sim::HostError e = BuildFails(221);
  EXPECT_EQ(e.code, 553u);
  EXPECT_EQ(e.text, "Missing parameter: QMP Partition 5 validpagecnt");
}

// ---------------------------------------------------------- blank-page skip

TEST_F(PartitionTest, MlcLeavesBlankPagesUnprogrammedInProgramJobsOnly) {
  Table16({{0, 9, 8}});
  BadBlockMgr* s = Scan(153, {{}, {}, {}, {}});
  ASSERT_NE(s, nullptr);
  std::vector<uint8_t> image(10u * 64 * 2112, 0xFF);
  image[At(1, 0) + 2111] = 0x00;  // page 1/0 holds one written spare byte
  sim::kernel::DebugClear();
  host.HostOpSet(HOST_OP_PROGRAM);
  EXPECT_EQ(Pages(s, image, 1, 1).second[2], -1);
  EXPECT_EQ(Pages(s, image, 1, 0).second[2], At(1, 0));
  EXPECT_EQ(sim::kernel::DebugOutput(), "Page Skip on Blk = 1, Page = 1\n");
  host.HostOpSet(HOST_OP_VERIFY);
  EXPECT_EQ(Pages(s, image, 1, 1).second[2], At(1, 1));
  Release(s);
  // x16: a page whose first half is erased and whose second half holds data.
  params.data_width = 16;
  params.page_size = 1024;
  params.spare_size = 32;
  Table16({{0, 9, 8}});
  s = Scan(153, {{}, {}, {}, {}});
  ASSERT_NE(s, nullptr);
  image.assign(10u * 64 * 2112, 0xFF);
  image[At(2, 3) + 1500] = 0x12;
  host.HostOpSet(HOST_OP_PROGRAM);
  EXPECT_EQ(Pages(s, image, 2, 3).second[0], At(2, 3));
}

// ------------------------------------------------------- main-area checks

TEST_F(PartitionTest, PageCheckSettingsChooseThePagesAndBytes) {
  struct Case {
    const char* what;
    std::vector<std::pair<const char*, uint32_t>> settings;
    uint8_t width;
    std::vector<int> pages;
    std::map<uint32_t, uint16_t> masks;  // compared items
    const char* locLine;
    const char* pageLine;
  };
  const Case cases[] = {
      {"defaults", {}, 8, {0, 1}, {{0, 0xFF00}}, "takes #1 bytes", "In page #0 to #1,"},
      {"page 62, 5 pages: the count is ignored",
       {{"BBM location Page within Block", 62}, {"BBM location Pages", 5}},
       8,
       {62, 63},
       {{0, 0xFF00}},
       "takes #1 bytes",
       "In page #62 to #63,"},
      {"page 62, one page",
       {{"BBM location Page within Block", 62}, {"BBM location Pages", 1}},
       8,
       {62},
       {{0, 0xFF00}},
       "takes #1 bytes",
       "In page #62 to #62,"},
      {"no pages", {{"BBM location Pages", 0}}, 8, {}, {{0, 0xFF00}}, "takes #1 bytes", "In page #0 to #-1,"},
      {"the last page with the default count",
       {{"BBM location Page within Block", 63}},
       8,
       {63},
       {{0, 0xFF00}},
       "takes #1 bytes",
       "In page #63 to #63,"},
      {"x16, location 2, three bytes",
       {{"BBM location in Main Area", 2}, {"BBM bytes in Main Area", 3}},
       16,
       {0, 1},
       {{2, 0x0000}, {3, 0xFF00}},
       "#2(byte or word, depends on device, 0 based), takes #3 bytes",
       "In page #0 to #1,"},
      {"x8, bytes 10 to 13",
       {{"BBM location in Main Area", 10}, {"BBM bytes in Main Area", 4}, {"BBM bytes in Main Area", 4}},
       8,
       {0, 1},
       {{10, 0xFF00}, {11, 0xFF00}, {12, 0xFF00}, {13, 0xFF00}},
       "takes #4 bytes",
       "In page #0 to #1,"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    params.data_width = c.width;
    params.page_size = c.width == 8 ? 2048 : 1024;
    params.spare_size = c.width == 8 ? 64 : 32;
    Table16({{0, 9, 8}});
    for (const auto& kv : c.settings) host.SettingSet(kv.first, kv.second);
    Mark();
    auto* s = dynamic_cast<BBMgr_QMP_spBBM*>(Build(219));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->BB_QueryStyle(), BadBlockMgr::BBMARK_PAGECHECK);
    const std::vector<std::string> ev = Events();
    ASSERT_GE(ev.size(), 4u);
    EXPECT_EQ(ev[ev.size() - 4], "If use the BBM specified BBM detection, then:\n");
    EXPECT_NE(ev[ev.size() - 3].find(c.locLine), std::string::npos) << ev[ev.size() - 3];
    EXPECT_NE(ev[ev.size() - 2].find(c.pageLine), std::string::npos) << ev[ev.size() - 2];
    EXPECT_EQ(ev[ev.size() - 1], "----------------------------------------------\n");
    std::vector<int> pages;
    for (int j = 0; j < s->BB_MarkGetNumPages(5); ++j) {
      int page = -1;
      std::vector<uint16_t> expected(params.page_size, 0), masks(params.page_size, 0);
      EXPECT_EQ(s->BB_MarkQueryPage(j, 5, page, expected.data(), masks.data()), 1);
      pages.push_back(page);
      std::map<uint32_t, uint16_t> compared;
      for (uint32_t k = 0; k < params.page_size; ++k) {
        EXPECT_EQ(expected[k], 0xFFFF);
        if (masks[k] != 0xFFFF) compared[k] = masks[k];
      }
      EXPECT_EQ(compared, c.masks);
    }
    EXPECT_EQ(pages, c.pages);
    Release(s);
    for (const auto& kv : c.settings) host.SettingErase(kv.first);
  }
}

TEST_F(PartitionTest, PageCheckResultsMarkTheFailingSocketsOnly) {
  Table16({{0, 9, 8}});
  auto* s = dynamic_cast<BBMgr_QMP_spBBM*>(Build(219));
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->BB_InitialHandleBBMark(), 1);
  std::vector<uint16_t> words(2048, 0);
  words[0] = 0x08;  // socket 1 (DUT 3) read 0x00 at byte 0
  words[1] = 0x07;  // not a compared byte
  EXPECT_EQ(s->BB_MarkAnalyzePageResult(0, 7, words.data()), 0x08);
  words[0] = 0x01;
  EXPECT_EQ(s->BB_MarkAnalyzePageResult(1, 7, words.data()), 0x01);
  std::vector<uint8_t> map(kN, 0xEE);
  EXPECT_EQ(s->BB_GetBadBlockInfo(map.data()), 1);
  EXPECT_EQ(map[7], 0x09);
  EXPECT_EQ(map[6], 0x00);
  // A new scan starts from a clean table.
  s->BB_InitialHandleBBMark();
  s->BB_GetBadBlockInfo(map.data());
  EXPECT_EQ(map[7], 0x00);
  sim::kernel::DebugClear();
  Release(s);
  EXPECT_EQ(sim::kernel::DebugOutput(),
            "BBMgr_QMP_spBBM Destruct()\nBBMgr_QualcommMPF: dtor\nBBMgr_Qualcomm: dtor\nBBMgr_Skip: dtor\nBadBlockMgr: "
            "dtor\n");
}

TEST_F(PartitionTest, BrcmVariantIsId26WithItsOwnDebugLines) {
  Table16({{0, 9, 8}, {10, 19, 8}});
  const Bad bad{{3}, {12}, {}, {0, 19}};
  sim::kernel::DebugClear();
  BadBlockMgr* s = Scan(231, bad);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(sim::kernel::DebugOutput().rfind("BBMgr_QMP_BRCM_ECC construct\nBBMgr_QMP_BRCM_ECC Initialize()\n", 0), 0u)
      << sim::kernel::DebugOutput();
  for (uint32_t dut = 0; dut < 4; ++dut) {
    const std::vector<uint32_t> want = Reference({{0, 9, 8}, {10, 19, 8}}, bad[dut], 0);
    for (uint32_t log = 0; log < 30; ++log) {
      uint32_t phys[4];
      s->BlockNumTranslate(log, phys);
      ASSERT_EQ(phys[dut], want[log]) << dut << " " << log;
    }
  }
  sim::kernel::DebugClear();
  Release(s);
  EXPECT_EQ(sim::kernel::DebugOutput().rfind("BBMgr_QMP_BRCM_ECC Destruct()\nBBMgr_QualcommMPF: dtor\n", 0), 0u);
}

}  // namespace
