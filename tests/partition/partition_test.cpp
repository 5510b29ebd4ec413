// The partition core and the schemes configured on it: tables, program
// maps, per-socket maps, overflow reports and mark tables.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "AlgImagePaging.h"
#include "AlgorithmTypes.h"
#include "bbm/partition/BBMgr_GenericMPF.h"
#include "bbm/partition/BBMgr_NFC_ECC_Multiple_Partition.h"
#include "bbm/partition/BBMgr_QualcommMPF.h"
#include "bbm/partition/BBMgr_QualcommMPF_21.h"
#include "tests/partition/partition_fixture.h"

namespace {

using bbmtest::HostErrorOf;
using partitiontest::Bad;
using partitiontest::kN;
using partitiontest::kNo;
using partitiontest::Part;
using partitiontest::PartitionTest;
using partitiontest::Reference;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// ------------------------------------------------------------- scheme 6

TEST_F(PartitionTest, Scheme6IsSkip) {
  const Bad bad{{2, 5, 6}, {}, {1, 4095}, {3, 4}};
  std::vector<std::vector<uint32_t>> maps[2];
  for (int k = 0; k < 2; ++k) {
    BadBlockMgr* s = Build(k == 0 ? 1 : 6);
    Report(s, bad);
    EXPECT_FALSE(s->BadBlocksReadNotify());
    EXPECT_EQ(s->NumBlocksProgGet(), 4016u);
    EXPECT_EQ(s->NumBlocksReadGet(), 4016u);
    EXPECT_EQ(s->HasSpecialBBmark(), 0);
    for (uint32_t log = 0; log < 4016; ++log) {
      uint32_t phys[4];
      s->BlockNumTranslate(log, phys);
      maps[k].emplace_back(phys, phys + 4);
    }
    sim::kernel::DebugClear();
    Release(s);
    if (k == 1) {
      EXPECT_EQ(sim::kernel::DebugOutput(), "BBMgr_Qualcomm: dtor\nBBMgr_Skip: dtor\nBadBlockMgr: dtor\n");
    }
  }
  EXPECT_EQ(maps[0], maps[1]);
}

// ------------------------------------------------------------ placement

TEST_F(PartitionTest, EverySocketsMapFollowsThePlacementRule) {
  struct Case {
    const char* what;
    uint32_t id;
    std::vector<Part> parts;
    Bad bad;
    uint32_t header;
  };
  const std::vector<Case> cases = {
      {"two partitions, bad block 3 on DUT 2", 26, {{0, 9, 8}, {10, 19, 8}}, {{}, {}, {3}, {}}, 0},
      {"bad blocks at both ends, just before a start, in a run and in reserves",
       26,
       {{0, 99, 90}, {100, 199, 95}, {200, 4095, 3000}},
       {{99, 100, 101, 102}, {1, 2, 3, 198, 199}, {199, 200, 4095}, {50, 150, 250, 350}},
       0},
      {"an overflowing partition keeps to its blocks",
       26,
       {{0, 9, 8}, {10, 19, 8}},
       {{3, 4, 5}, {}, {}, {8, 9, 10}},
       0},
      {"select-only table in any order",
       116,
       {{300, 399, 50}, {kNo, kNo, 0}, {10, 29, 20}},
       {{10, 11}, {}, {}, {399}},
       0},
      {"one-block header", 115, {{0, 9, 8}, {10, 19, 9}}, {{2}, {}, {0, 9}, {10}}, 1},
      {"header pushes the data past the reserve", 115, {{0, 9, 10}, {20, 29, 5}}, {{}, {25}, {}, {}}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Table(c.id, c.parts, c.header);
    BadBlockMgr* s = Scan(c.id, c.bad);
    ASSERT_NE(s, nullptr);
    for (uint32_t dut = 0; dut < 4; ++dut) {
      const std::vector<uint32_t> want = Reference(c.parts, c.bad[dut], c.header);
      for (uint32_t log = 0; log < kN; ++log) {
        uint32_t phys[4];
        s->BlockNumTranslate(log, phys);
        ASSERT_EQ(phys[dut], want[log]) << "DUT " << dut << " logical " << log;
      }
    }
    Release(s);
  }
}

TEST_F(PartitionTest, GapsLeaveOnlyTheDataRunsSelected) {
  Table16({{0, 9, 8}, {10, 19, 8}});
  auto* s = dynamic_cast<BBMgr_QualcommMPF*>(Scan(26, {{}, {}, {3}, {}}));
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(host.SectorCommitCount(), 16u);
  std::vector<uint32_t> off = {8, 9};
  for (uint32_t b = 18; b < kN; ++b) off.push_back(b);
  EXPECT_EQ(Committed(), off);
  EXPECT_EQ(s->m_dwPartGap[0], 0u);
  EXPECT_EQ(s->m_dwPartGap[1], 2u);
  EXPECT_EQ(s->m_dwPartGap[2], kN - 18);
  EXPECT_EQ(s->NumBlocksProgGet(), kN);
  EXPECT_EQ(s->NumBlocksReadGet(), kN);
  EXPECT_TRUE(s->IsPartitionUsed(1));
  EXPECT_FALSE(s->IsPartitionUsed(2));
}

TEST_F(PartitionTest, SelectOnlyAndDataWindowMaps) {
  struct Case {
    uint32_t id;
    std::vector<Part> parts;
    uint32_t header;
    std::vector<std::pair<uint32_t, uint32_t>> selected;  // runs [a, b]
    uint32_t commits;
  };
  const Case cases[] = {
      // Descending order selects the same blocks; the reserves stay out.
      {116, {{300, 399, 50}, {10, 29, 20}}, 0, {{10, 29}, {300, 349}}, 1},
      {114, {{300, 399, 50}, {10, 29, 20}}, 0, {{10, 29}, {300, 349}}, 1},
      {129, {{4000, 4095, 96}}, 0, {{4000, 4095}}, 1},
      // An empty partition at the device's end is accepted and selects nothing.
      {116, {{10, 29, 20}, {4096, 4095, 0}}, 0, {{10, 29}}, 1},
      // The header block is out, the data follows it; unused partitions select nothing.
      {115, {{0, 9, 8}, {kNo, kNo, 5}}, 1, {{1, 8}}, 1},
      {115, {{kNo, kNo, 9}, {100, 199, 10}, {10, 19, 10}}, 3, {{13, 22}, {103, 112}}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    host.CallsClear();
    Table(c.id, c.parts, c.header);
    BadBlockMgr* s = Build(c.id);
    ASSERT_NE(s, nullptr);
    std::vector<uint32_t> off;
    for (uint32_t b = 0; b < kN; ++b) {
      bool in = false;
      for (auto r : c.selected) in = in || (b >= r.first && b <= r.second);
      if (!in) off.push_back(b);
      // every block is selected by the host before the job; reselect for the next case
    }
    EXPECT_EQ(Committed(), off);
    EXPECT_EQ(host.CallCount("SectorMapCommit"), c.commits);
    Release(s);
    for (uint32_t b = 0; b < kN; ++b) host.SectorSelectSet(SECTOR_MAP_PROG, b, 1);
    host.SectorMapCommit();
  }
}

// ------------------------------------------------------------- overflow

TEST_F(PartitionTest, AnOverflowingPartitionFailsItsSocketAlone) {
  struct Case {
    uint32_t id;
    std::vector<Part> parts;
    uint32_t header;
    Bad bad;
    std::vector<std::string> lines;
    std::vector<uint8_t> failed;  // DUT masks, in order
  };
  const Case cases[] = {
      {26,
       {{0, 9, 8}, {10, 19, 8}},
       0,
       {{3, 4, 5}, {}, {12, 13}, {}},
       {"Not enough blocks in partition 0 on SKT 4 \n"},
       {1}},
      {116,
       {{0, 9, 8}, {10, 19, 8}},
       0,
       {{3}, {11, 12, 13}, {}, {1, 2, 3, 14, 15, 16}},
       // Socket 1 is reported once, at its first partition.
       {"Not enough blocks in partition 1 on DUT3 \n", "Not enough blocks in partition 0 on DUT1 \n",
        "Not enough blocks in partition 1 on DUT1 \n"},
       {2, 8}},
      // Signed: a partition smaller than its data fails every socket.
      {115,
       {{0, 9, 11}, {10, 19, 8}},
       0,
       {{}, {}, {}, {}},
       {"Not enough blocks in partition 0 on DUT4 \n", "Not enough blocks in partition 0 on DUT3 \n",
        "Not enough blocks in partition 0 on DUT2 \n", "Not enough blocks in partition 0 on DUT1 \n"},
       {1, 2, 4, 8}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    host.MisComparePolicySet(sim::SimHost::MisComparePolicy::kContinue);
    Table(c.id, c.parts, c.header);
    BadBlockMgr* s = Build(c.id);
    ASSERT_NE(s, nullptr);
    Report(s, c.bad);
    Mark();
    EXPECT_FALSE(s->BadBlocksReadNotify());
    EXPECT_EQ(Events(), c.lines);
    std::vector<sim::MisCompareRecord> reports = Reports();
    ASSERT_EQ(reports.size(), c.failed.size());
    for (size_t k = 0; k < reports.size(); ++k) {
      EXPECT_EQ(reports[k].op, AlgorithmTypes::READ);
      EXPECT_EQ(reports[k].mask, c.failed[k]);
      EXPECT_EQ(reports[k].address, 0u);
      EXPECT_EQ(reports[k].data, 1u);
    }
    // The other sockets keep their placement.
    uint32_t phys[4];
    s->BlockNumTranslate(12, phys);
    EXPECT_EQ(phys[2], c.id == 26 ? 14u : 12u);
    // Data without a block on a socket is withheld from that socket only; a
    // socket failed and off until power-down is left out by the engine, so
    // the page may stay shared for it.
    const uint8_t off = s->LeftOut();
    for (uint32_t log : {0u, 7u}) {
      std::vector<uint8_t> page(2112, 0x5A);
      ImagePageInfo ipi{};
      ipi.beg_data_p = page.data();
      ipi.end_data_p = page.data() + page.size() - 1;
      ipi.beg_addr = log * 64 * 2112;
      BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_SHARED;
      uint8_t* ptr[4] = {};
      s->PageDataGet(log, 0, mode, ptr, ipi);
      s->BlockNumTranslate(log, phys);
      bool anyNone = false;
      for (uint32_t dut = 0; dut < 4; ++dut) {
        const bool none = phys[dut] == kNo && ((off >> dut) & 1u) == 0;
        anyNone = anyNone || none;
        if (((off >> dut) & 1u) == 0) {
          EXPECT_EQ(ptr[dut] == nullptr, phys[dut] == kNo) << "DUT " << dut << " logical " << log;
        }
        if (ptr[dut] != nullptr) {
          EXPECT_EQ(ptr[dut], page.data());
        }
      }
      EXPECT_EQ(mode, anyNone ? BadBlockMgr::DATA_MODE_PER_SOCKET : BadBlockMgr::DATA_MODE_SHARED);
    }
    Release(s);
  }
}

TEST_F(PartitionTest, ANewDeviceSetRebuildsTheMaps) {
  Table16({{0, 9, 8}, {10, 19, 8}});
  BadBlockMgr* s = Scan(26, {{3}, {}, {}, {}});
  uint32_t phys[4];
  s->BlockNumTranslate(3, phys);
  EXPECT_EQ(phys[0], 4u);
  s->NewDevicesNotify();
  Report(s, {{}, {11}, {}, {}});
  EXPECT_FALSE(s->BadBlocksReadNotify());
  s->BlockNumTranslate(3, phys);
  EXPECT_THAT(phys, ElementsAre(3u, 3u, 3u, 3u));
  s->BlockNumTranslate(11, phys);
  EXPECT_THAT(phys, ElementsAre(11u, 12u, 11u, 11u));
  s->BlockNumTranslate(30, phys);
  EXPECT_THAT(phys, ElementsAre(kNo, kNo, kNo, kNo));
  EXPECT_EQ(HostErrorOf([&] { s->BlockNumTranslate(kN, phys); }).code, 40u);
}

// --------------------------------------------------------------- tables

TEST_F(PartitionTest, TablesTheSchemesCannotServeAreRefusedBeforeAnySelection) {
  struct Case {
    uint32_t id;
    std::vector<Part> parts;
    uint32_t header;
    const char* text;
  };
  const Case cases[] = {
      {26, {{0, 9, 8}, {10, 4096, 8}}, 0, "Partition End Address exceeds device size."},
      {26, {{0, 9, 8}, {10, kNo, 8}}, 0, "Partition table not supported: QMP Partition 2 ends beyond the device."},
      {26, {{20, 9, 8}}, 0, "Partition table not supported: QMP Partition 1 ends before it starts."},
      {26, {{0, 9, 11}}, 0, "Partition table not supported: QMP Partition 1 holds more data than blocks."},
      {26, {{kNo, kNo, 0}, {10, 19, 8}}, 0, "Partition table not supported: QMP Partition 1 is unused."},
      {26, {}, 0, "Partition table not supported: QMP Partition 1 is unused."},
      {26,
       {{0, 9, 8}, {kNo, kNo, 0}, {20, 29, 8}},
       0,
       "Partition table not supported: QMP Partition 3 follows an unused partition."},
      {26,
       {{20, 29, 8}, {0, 9, 8}},
       0,
       "Partition table not supported: QMP Partition 2 does not start above the one before it."},
      {26,
       {{0, 9, 8}, {9, 19, 8}},
       0,
       "Partition table not supported: QMP Partition 2 does not start above the one before it."},
      {116, {{4090, 4095, 7}}, 0, "Partition Length is invalid value."},
      {116,
       {{0, 9, 8}, {kNo, kNo, 0}, {5, 19, 8}},
       0,
       "Partition table not supported: QMP Partition 3 overlaps QMP Partition 1."},
      {116, {{4096, kNo, 0}}, 0, "Partition table not supported: QMP Partition 1 ends beyond the device."},
      {116, {{4095, 4094, 0}}, 0, "Partition table not supported: QMP Partition 1 ends before it starts."},
      {116, {{0, 9, 10}, {10, kNo, 0}}, 0, "Partition table not supported: QMP Partition 2 ends beyond the device."},
      {129, {{0, 9, 11}}, 0, "Partition table not supported: QMP Partition 1 holds more data than blocks."},
      {114, {{0, 9, 8}, {5, 19, 8}}, 0, "Partition table not supported: QMP Partition 2 overlaps QMP Partition 1."},
      {296, {{20, 9, 8}}, 0, "Partition table not supported: QMP Partition 1 ends before it starts."},
      {115,
       {{100, 199, 8}, {0, 100, 8}},
       1,
       "Partition table not supported: QMP Partition 1 overlaps QMP Partition 0."},
      {115, {{10, 5, 8}}, 1, "Partition table not supported: QMP Partition 0 ends before it starts."},
      {115, {{10, 20, 8}, {30, 4100, 1}}, 0, "Partition End Address exceeds device size."},
      {115, {}, 0, "Image Error: Number of Partitions set to 0."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Table(c.id, c.parts, c.header);
    host.CallsClear();
    sim::HostError e = BuildFails(c.id);
    EXPECT_EQ(e.code, 553u);
    EXPECT_EQ(e.text, c.text);
    // The table checks are the partition core's, whichever class runs them.
    EXPECT_EQ(e.file, "..\\MpfCore");
    EXPECT_EQ(host.CallCount("SectorSelectSet"), 0u);
    EXPECT_EQ(host.CallCount("SectorMapCommit"), 0u);
  }
}

TEST_F(PartitionTest, VersionTwoOneRefusesCountAndOffsetFirst) {
  struct Case {
    uint32_t partitions;
    uint32_t offset;
    const char* text;
  };
  const Case cases[] = {
      {0, 0, "Image Error: Number of Partitions set to 0."},
      {kN + 1, 0, "Partition table not supported: QMP Max Partitions exceeds the block count."},
      {1, 1000, "This algorithm only supports data beginning at a block offset."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Table21({{0, 9, 8}}, 0);
    host.SettingSet("QMP Max Partitions", c.partitions);
    host.SettingSet("QMP Data Offset", c.offset);
    host.CallsClear();
    sim::HostError e = BuildFails(115);
    EXPECT_EQ(e.code, 553u);
    EXPECT_EQ(e.text, c.text);
    EXPECT_EQ(host.CallCount("SectorSelectSet"), 0u);
    EXPECT_EQ(host.CallCount("MemAlloc"), 0u);
  }
}

TEST_F(PartitionTest, MissingKeysAreNamedInReadingOrder) {
  struct Case {
    uint32_t id;
    const char* first;  // erased, and named
    const char* later;  // erased too, read after it
  };
  // The keys are read by the partition core, which names its own file.
  const Case cases[] = {
      {26, "QMP Partition 16 Length", nullptr},
      {296, "QMP Partition 3 End", "QMP Partition 3 Length"},
      {116, "QMP Partition 1 Start", "QMP Partition 1 End"},
      {115, "QMP Partition 1 Length", "QMP Partition 2 Start"},
      {293, "QMP Data Offset", "QMP Partition 0 Start"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.first);
    if (c.id == 115 || c.id == 293) {
      Table21({{0, 9, 8}, {10, 19, 8}, {20, 29, 8}}, 0);
    } else {
      Table16({{0, 9, 8}});
    }
    host.SettingErase(c.first);
    if (c.later != nullptr) host.SettingErase(c.later);
    sim::HostError e = BuildFails(c.id);
    EXPECT_EQ(e.code, 553u);
    EXPECT_EQ(e.text, std::string("Missing parameter: ") + c.first);
    EXPECT_EQ(e.file, "..\\MpfCore");
  }
}

// ----------------------------------------------------------- mark tables

TEST_F(PartitionTest, MarkTablesByWidthPageSizeAndSettings) {
  struct Case {
    uint32_t id;
    uint8_t width;
    uint32_t mainWords, spareWords;
    std::vector<std::pair<const char*, uint32_t>> settings;
    int has;
    std::map<uint32_t, int> codes;
    uint32_t endAt;
  };
  const Case cases[] = {
      {26, 8, 2048, 64, {}, 1, {{0, 3}}, 63},
      {26, 8, 2048, 64, {{"Special BB Mark Valid", 1}, {"Bad Block Marker Offset", 5}}, 1, {{0, 3}, {5, 3}}, 63},
      {26, 8, 2048, 64, {{"Bad Block Marker Offset", 63}}, 1, {{0, 3}}, 63},  // not valid: ignored
      {26, 8, 512, 16, {}, 1, {{0, 3}, {5, 3}}, 15},
      {26, 8, 4096, 128, {{"Special BB Mark Valid", 1}, {"Bad Block Marker Offset", 126}}, 1, {{0, 3}, {126, 3}}, 127},
      {26, 8, 8192, 256, {}, 1, {{0, 3}}, 255},
      {26, 16, 256, 8, {}, 1, {{0, 1}, {5, 1}}, 15},
      {26,
       16,
       256,
       8,
       {{"Special BB Mark Valid", 1}, {"Bad Block Marker Offset", 3}, {"Bad Block Mark Masks", 2}},
       1,
       {{0, 5}, {3, 5}, {5, 5}},
       15},
      {26,
       16,
       1024,
       32,
       {{"Special BB Mark Valid", 1}, {"Bad Block Marker Offset", 7}, {"Bad Block Mark Masks", 1}},
       1,
       {{0, 3}, {7, 3}},
       63},
      {26, 16, 1024, 32, {{"Bad Block Mark Masks", 2}}, 1, {{0, 1}}, 63},  // masks need a valid mark
      {116, 8, 2048, 64, {}, 0, {{0, 3}, {5, 3}}, 6},
      {116, 8, 512, 16, {{"Special BB Mark Valid", 1}, {"Bad Block Marker Offset", 9}}, 1, {{0, 3}, {5, 3}}, 6},
      {114, 16, 256, 8, {}, 1, {{0, 1}, {5, 1}}, 6},
      {129, 8, 2048, 64, {}, 1, {{0, 3}, {53, 3}}, 54},
      {129, 16, 1024, 32, {}, 1, {{0, 1}, {5, 1}}, 6},
      {115, 8, 2048, 64, {}, 1, {{0, 3}}, 63},
      {115, 8, 512, 16, {}, 1, {{5, 3}}, 63},
      {115, 8, 512, 16, {{"BB Mark position", 0}}, 1, {{0, 3}, {5, 3}}, 63},
      {115, 8, 2048, 64, {{"BB Mark position", 5}}, 1, {{0, 3}, {5, 3}}, 63},
      {115, 16, 1024, 32, {{"BB Mark position", 10}}, 1, {{0, 1}, {5, 1}}, 63},
      {115, 16, 1024, 32, {{"BB Mark position", 125}}, 1, {{0, 1}, {62, 1}}, 63},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.id << " x" << int{c.width} << " " << c.mainWords);
    params.data_width = c.width;
    params.page_size = c.mainWords;
    params.spare_size = c.spareWords;
    for (const char* k :
         {"Special BB Mark Valid", "Bad Block Marker Offset", "Bad Block Mark Masks", "BB Mark position"}) {
      host.SettingErase(k);
    }
    for (auto& kv : c.settings) host.SettingSet(kv.first, kv.second);
    Table(c.id, {{0, 9, 8}});
    BadBlockMgr* s = Build(c.id);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->HasSpecialBBmark(), c.has);
    ASSERT_NE(s->GetSpecialBBmark(), nullptr);
    uint32_t endAt = 0;
    EXPECT_EQ(Codes(s->GetSpecialBBmark(), &endAt), c.codes);
    EXPECT_EQ(endAt, c.endAt);
    Release(s);
  }
}

TEST_F(PartitionTest, MarkSettingsAndGeometriesTheTablesCannotHold) {
  struct Case {
    uint32_t id;
    uint8_t width;
    uint32_t mainWords, spareWords;
    std::vector<std::pair<const char*, uint32_t>> settings;
    const char* text;
  };
  const Case cases[] = {
      {26,
       8,
       2048,
       64,
       {{"Special BB Mark Valid", 1}, {"Bad Block Marker Offset", 63}},
       "Bad Block Marker Offset outside the mark table."},
      {26, 8, 1024, 32, {}, "Page Size is not supported"},
      {26, 32, 512, 16, {}, "device data width specified niether 16 nor 8!?"},
      {116, 32, 512, 16, {}, "device data width specified niether 16 nor 8!?"},
      {115, 8, 2048, 64, {{"BB Mark position", 63}}, "BB Mark position outside the mark table."},
      {115, 16, 1024, 32, {{"BB Mark position", 126}}, "BB Mark position outside the mark table."},
      {129, 32, 512, 16, {}, "device data width specified niether 16 nor 8!?"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    params.data_width = c.width;
    params.page_size = c.mainWords;
    params.spare_size = c.spareWords;
    for (auto& kv : c.settings) host.SettingSet(kv.first, kv.second);
    Table(c.id, {{0, 9, 8}});
    const int heap = LM_Phapi::pPSCurPtrNum;
    sim::HostError e = BuildFails(c.id);
    EXPECT_EQ(e.code, 553u);
    EXPECT_EQ(e.text, c.text);
    if (c.id == 129) {
      EXPECT_EQ(LM_Phapi::pPSCurPtrNum, heap) << "a refused construction leaves the heap";
    }
    for (auto& kv : c.settings) host.SettingErase(kv.first);
  }
}

TEST_F(PartitionTest, AFailedHostAllocationNamesTheBuffer) {
  struct Case {
    uint32_t id;
    uint32_t nth;  // MemAlloc from the scheme's Initialize on
    const char* text;
  };
  const Case cases[] = {
      {26, 1, "No enough memory m_dwBlockMap"},
      {26, 4, "No enough memory m_dwBlockMap"},
      {115, 2, "No enough memory m_dwBlockMap"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.id << " " << c.text);
    Table(c.id, {{0, 9, 8}});
    host.MemFailNth(c.nth);
    sim::HostError e = BuildFails(c.id);
    host.MemFailClear();
    EXPECT_EQ(e.code, 545u);
    EXPECT_EQ(e.text, c.text);
  }
  // The mark table's comes from the shared table builder.
  for (uint32_t id : {26u, 116u, 115u}) {
    Table(id, {{0, 9, 8}});
    host.MemFailNth(5);
    sim::HostError e = BuildFails(id);
    host.MemFailClear();
    EXPECT_EQ(e.code, 553u);
    EXPECT_EQ(e.text, "Not enough memory for the bad block mark table");
  }
  EXPECT_EQ(host.MemViolations(), std::vector<std::string>{});
}

// ------------------------------------------------------------ the family

TEST_F(PartitionTest, EachIdBuildsItsClassAndTheDestructorsReturnTheMemory) {
  struct Case {
    uint32_t id;
    const char* name;
    int kind;  // 0 QualcommMPF, 1 GenericMPF, 2 NFC, 3 v2.1
  };
  const Case cases[] = {
      {26, "Qualcomm Multiple Partition style", 0},
      {167, "Varnel Multiple Partition V2.1", 0},
      {256, "Varnel Multiple Partition V3 Zentu", 0},
      {292, "Varnel Multiple Partition v4", 0},
      {294, "Varnel Multiple Partition v4.1", 0},
      {296, "MP with MX6 BCH ECC", 0},
      {330, "MP AM3354 BCH8 UBI", 0},
      {331, "Qualcomm IPQ40XX BCH4", 0},
      {332, "MP KD BCH4 32B Spare", 0},
      {116, "Generic Multiple Partition", 1},
      {114, "X-Loader Skip", 1},
      {129, "NFC MPF", 2},
      {115, "Qualcomm Multiple Partition v2.1", 3},
      {266, "QMP v2.1 Enhance", 3},
      {293, "QMP with Partial OOB Region", 3},
  };
  const char* const dtors[] = {
      "BBMgr_QualcommMPF: dtor\nBBMgr_Qualcomm: dtor\nBBMgr_Skip: dtor\nBadBlockMgr: dtor\n",
      "BBMgr_GenericMPF: dtor\nBBMgr_Qualcomm: dtor\nBBMgr_Skip: dtor\nBadBlockMgr: dtor\n",
      "BBMgr_GenericMPF: dtor\nBBMgr_Qualcomm: dtor\nBBMgr_Skip: dtor\nBadBlockMgr: dtor\n",
      "BBMgr_QualcommMPF_21: dtor\nBBMgr_Qualcomm: dtor\nBBMgr_Skip: dtor\nBadBlockMgr: dtor\n",
  };
  const std::regex built(
      "Generic Multiple Partition was built on [A-Z][a-z]{2} [ 0-9][0-9] [0-9]{4} [0-9]{2}:[0-9]{2}:[0-9]{2}");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    Table(c.id == 115 || c.id == 266 || c.id == 293 ? 115 : 26, {{0, 9, 8}});
    Mark();
    const size_t live = host.MemLiveCount();
    BadBlockMgr* s = Scan(c.id, {{}, {}, {}, {}});
    ASSERT_NE(s, nullptr);
    const std::vector<std::string> ev = Events();
    EXPECT_EQ(ev.at(0), std::string("Bad blocking scheme = ") + c.name);
    EXPECT_EQ(ev.size() > 1 && std::regex_match(ev[1], built), c.kind == 1 || c.kind == 2);
    EXPECT_EQ(dynamic_cast<BBMgr_Qualcomm*>(s) != nullptr, true);
    EXPECT_EQ(dynamic_cast<BBMgr_QualcommMPF*>(s) != nullptr, c.kind == 0);
    EXPECT_EQ(dynamic_cast<BBMgr_GenericMPF*>(s) != nullptr, c.kind == 1 || c.kind == 2);
    EXPECT_EQ(dynamic_cast<BBMgr_QualcommMPF_21*>(s) != nullptr, c.kind == 3);
    EXPECT_EQ(s->FillBadBlocksWithZeros(), c.kind == 2 ? 1 : 0);
    uint32_t phys[4];
    s->BlockNumTranslate(7, phys);
    EXPECT_THAT(phys, ElementsAre(7u, 7u, 7u, 7u));
    sim::kernel::DebugClear();
    Release(s);
    EXPECT_EQ(sim::kernel::DebugOutput(), dtors[c.kind]);
    EXPECT_EQ(host.MemLiveCount(), live);
  }
}

TEST_F(PartitionTest, VersionTwoOneBuiltByIdFromACallersRecordServesAsASubScheme) {
  // A composite builds the scheme through the registry from a record of its
  // own and drives it without the engine.
  Table21({{0, 9, 8}, {10, 19, 8}}, 1);
  BadBlockMgr::BBSchemeQuery q = nullptr;
  ASSERT_TRUE(BadBlockMgr::GetBBSchemeCallBack(115, &q));
  BadBlockMgr::BB_SCHEME_PARAMS record = bbmtest::PartParams(&host);
  record.img_blocks = 100;
  BadBlockMgr* sub = nullptr;
  ASSERT_TRUE(BadBlockMgr::BBSchemeContruct(q, &record, &sub));
  ASSERT_NE(dynamic_cast<BBMgr_QualcommMPF_21*>(sub), nullptr);
  sub->Initialize();
  sub->NewImageDataNotify();
  sub->NewDevicesNotify();
  EXPECT_EQ(sub->ReportBadBlock(0x4, 2), 0);
  EXPECT_FALSE(sub->BadBlocksReadNotify());
  EXPECT_EQ(sub->NumBlocksProgGet(), kN);
  uint32_t phys[4];
  sub->BlockNumTranslate(3, phys);  // image block 3 is the partition's third data block
  EXPECT_THAT(phys, ElementsAre(2u, 2u, 3u, 2u));
  sub->BlockNumTranslate(11, phys);
  EXPECT_THAT(phys, ElementsAre(10u, 10u, 10u, 10u));
  sub->DeleteObj();
}

}  // namespace
