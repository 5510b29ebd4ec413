// Skip schemes that limit what is programmed or where bad blocks may lie:
// zones of 1,000 logical blocks, the private area, block 0 alone, the EMP
// file system's two required blocks, and the main-byte mark check.
#include "skip_fixture.h"

namespace skiptest {
namespace {

using ::testing::ElementsAre;

// Drives skip schemes that restrict the blocks they program or the places where bad blocks may
// lie, and checks them against literal tables. Tests build a scheme by its id, give it one
// bad-block list per DUT index, notify it that the scan is over, and then look at translation,
// block counts, the event log and the miscompare reports. Set-up errors take a separate path
// through InitError, which needs no scan. Settings and params belong to the fixture and persist
// from one table row to the next, so a row has to set or erase whatever it depends on.
class LimitSkip : public SkipRig {
 protected:
  // `n` bad blocks from `first` on, one list per DUT index.
  static std::vector<uint32_t> Run(uint32_t first, uint32_t n) {
    // A count of 0 gives an empty list, and Run(2100, 3) gives 2100, 2101, 2102.
    std::vector<uint32_t> v;
    for (uint32_t k = 0; k < n; ++k) v.push_back(first + k);
    return v;
  }
  // Returns the host error that Initialize raises for `id` with the current params. Construct runs
  // outside the capture, so a scheme that refuses already in Construct cannot be tested through
  // here. The object is deleted after the error, and the live count then proves that a failed
  // Initialize leaves no host memory behind.
  sim::HostError InitError(uint32_t id) {
    host.SettingSet("Bad block handling type", id);
    BadBlockMgr* s = BadBlockMgr::Construct(&params, nullptr);
    EXPECT_NE(s, nullptr);
    // ASSERT_NE cannot be used in a function that returns a value, so a blank error is returned
    // instead of going on with a null pointer.
    if (s == nullptr) return sim::HostError(0, 0, "", "");
    const sim::HostError e = HostErrorOf([&] { s->Initialize(); });
    s->DeleteObj();
    EXPECT_EQ(host.MemLiveCount(), 0u);
    return e;
  }
};

// A zone is 1,024 physical blocks. Id 54 puts 1,000 logical blocks in each, while id 21 puts 1,001
// in zone 0 and 1,000 in the others, so its later zones start one logical block later. For id 21,
// logical 1,007 is the seventh block of zone 1: 1024 + 6 = 1030, or 1031 on DUT 1, where 1030 is
// bad. Logical 2,001 is 2048 on every DUT, since a skip does not carry over into the next zone.
TEST_F(LimitSkip, ZonesPlaceTheirLogicalBlocksAtTheirOwnStart) {
  struct Case {
    uint32_t id;
    uint32_t log;
    Phys phys;  // DUT 1 lists block 1,030 bad (zone 1)
  };
  const Case cases[] = {
      {21, 0, {0, 0, 0, 0}},
      {21, 1000, {1000, 1000, 1000, 1000}},
      {21, 1001, {1024, 1024, 1024, 1024}},
      {21, 1006, {1029, 1029, 1029, 1029}},
      {21, 1007, {1030, 1031, 1030, 1030}},
      {21, 2000, {2023, 2024, 2023, 2023}},
      {21, 2001, {2048, 2048, 2048, 2048}},
      {21, 4000, {4071, 4071, 4071, 4071}},
      {54, 999, {999, 999, 999, 999}},
      {54, 1000, {1024, 1024, 1024, 1024}},
      {54, 1006, {1030, 1031, 1030, 1030}},
      {54, 1999, {2023, 2024, 2023, 2023}},
      {54, 2000, {2048, 2048, 2048, 2048}},
      {54, 3999, {4071, 4071, 4071, 4071}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.id << " logical " << c.log);
    BadBlockMgr* s = Scanned(c.id, {{}, {1030}});
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(Translate(s, c.log), c.phys);
    Release(s);
  }
  // The totals follow from the zone sizes: 1001 + 3 * 1000 = 4001 for id 21 and 4 * 1000 = 4000
  // for id 54.
  for (const auto& [id, blocks] : {std::pair<uint32_t, uint32_t>{21, 4001}, {54, 4000}}) {
    BadBlockMgr* s = Scanned(id, {});
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->NumBlocksProgGet(), blocks);
    EXPECT_EQ(s->NumBlocksReadGet(), blocks);
    Release(s);
  }
}

TEST_F(LimitSkip, AZoneWithMoreBadBlocksThanItsLimitFailsItsSocketAlone) {
  struct Case {
    uint32_t id;
    uint32_t bad;  // in zone 2 of DUT index 0
    const char* line;
  };
  // The limits are 22 bad blocks per zone for id 21 and 24 for id 54, and each is tested at the
  // limit and one above. For id 54 the limit is exactly what a zone has to spare, 1024 - 1000.
  const Case cases[] = {
      {21, 22, nullptr},
      {21, 23, "Too many bad blocks in DUT1 (Zone 2: 23 blks)"},
      {54, 24, nullptr},
      {54, 25, "Too many bad blocks in DUT1 (Zone 2: 25 blks)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.id << " with " << c.bad);
    BadBlockMgr* s = Build(c.id);
    ASSERT_NE(s, nullptr);
    // Zone 3 of the same socket is over the limit too: reported once.
    Report(s, {Run(2100, c.bad), Run(1024, 22)});
    // Blocks 3100 to 3129 lie in zone 3. Even the largest total, 25 + 30 = 55, passes the base
    // check, so the failure comes from the zone check.
    if (c.line != nullptr) Report(s, {Run(3100, 30)});
    Mark();
    EXPECT_FALSE(s->BadBlocksReadNotify());
    if (c.line == nullptr) {
      EXPECT_TRUE(Reports().empty());
    } else {
      // The zone line counts DUTs from 1, so DUT1 is index 0 and mask 0x1.
      EXPECT_THAT(Events(), ElementsAre(c.line));
      ASSERT_EQ(Reports().size(), 1u);
      EXPECT_EQ(Reports()[0].op, AlgorithmTypes::READ);
      EXPECT_EQ(Reports()[0].mask, 0x1);
      EXPECT_EQ(Reports()[0].data, 1);
    }
    Release(s);
  }
  // A socket the base checks failed (too many bad blocks) is not reported
  // again for its zones.
  {
    BadBlockMgr* s = Build(21);
    ASSERT_NE(s, nullptr);
    // Blocks 2000 to 2080 put 48 in zone 1 and 33 in zone 2, both over the limit of 22, yet only
    // the base line may appear. The base numbers sockets the other way round: index 2 is Skt2,
    // index 1 is Skt3.
    Report(s, {{}, {}, Run(2000, 81)});
    Mark();
    EXPECT_FALSE(s->BadBlocksReadNotify());
    EXPECT_THAT(Events(), ElementsAre("To many bad blocks on Skt2, need:81 blocks"));
    EXPECT_EQ(Reports().size(), 1u);
    Release(s);
  }
  // A stop answer ends the set-up.
  host.MisComparePolicySet(sim::SimHost::MisComparePolicy::kStop);
  BadBlockMgr* s = Build(21);
  ASSERT_NE(s, nullptr);
  // Blocks 10 to 32 are 23 bad blocks in zone 0, one over the limit. The notify returns true here
  // because the host answers stop; in the rows above the same kind of failure returned false.
  Report(s, {{}, {}, Run(10, 23)});
  EXPECT_TRUE(s->BadBlocksReadNotify());
  Release(s);
}

TEST_F(LimitSkip, ZoneSetUpErrors) {
  // One block short of a single zone of 1,024.
  params.dev_blocks = 1023;
  params.img_blocks = 1023;
  for (uint32_t id : {21u, 54u}) {
    const sim::HostError e = InitError(id);
    EXPECT_EQ(e.code, 553u);
    EXPECT_EQ(e.text, "Device does not contain the correct number of blocks for this method");
    EXPECT_EQ(e.file, "..\\ZonedSkip");  // the zoned shape's check, for both ids
  }
  params.dev_blocks = 4096;
  struct Case {
    uint32_t id;
    uint32_t pageSize;
    uint32_t offset;  // 0xFFFF: refused
  };
  // With the same marker setting of 1, id 21 reports offset 53 on 2,048-byte pages and refuses
  // 512-byte pages, while id 54 reports 0 for both.
  const Case cases[] = {{21, 2048, 53}, {21, 512, 0xFFFF}, {54, 2048, 0}, {54, 512, 0}};
  host.SettingSet("Bad Block Marker Offset", 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.id << " " << c.pageSize);
    params.page_size = c.pageSize;
    host.SettingSet("Bad block handling type", c.id);
    if (c.offset == 0xFFFF) {
      // This refusal comes from Construct itself, so InitError does not fit and there is no object
      // to delete.
      const sim::HostError e = HostErrorOf([&] { BadBlockMgr::Construct(&params, nullptr); });
      EXPECT_EQ(e.code, 553u);
      EXPECT_EQ(e.text, "Invalid setting for \"BB Marker Offset\"");
      continue;
    }
    BadBlockMgr* s = BadBlockMgr::Construct(&params, nullptr);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->GetBadBlockMarkOffset(), c.offset);
    s->DeleteObj();
  }
}

TEST_F(LimitSkip, PrivateAreaBoundsTheBlocksProgrammed) {
  struct Case {
    int area;  // -1: absent
    uint32_t image;
    uint32_t spare;
    uint32_t blocks;      // programmed, when accepted
    const char* refused;  // 553 text
  };
  // The count programmed is the smaller of the private area and the image: 4016 of 4096, then 10
  // of 100. The area may reach 4016, which is the 4096 device blocks less the 80 allowed bad ones,
  // and 4017 is refused.
  const Case cases[] = {
      {4016, 4096, 64, 4016, nullptr},
      {100, 10, 64, 10, nullptr},
      {4017, 4096, 64, 0, "the value of 'Blocks of Private Area' is over range!"},
      {-1, 4096, 64, 0, "Missed Special Feature 'Blocks of Private Area'"},
      {100, 4096, 16, 0, "Only Large page devices supportted by this BBM now"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.area << " " << c.image << " " << c.spare);
    params.img_blocks = c.image;
    params.spare_size = c.spare;
    // Without the erase, the row with area -1 would still find the value set by the row before it.
    host.SettingErase("Blocks of Private Area");
    if (c.area >= 0) host.SettingSet("Blocks of Private Area", static_cast<uint32_t>(c.area));
    if (c.refused != nullptr) {
      const sim::HostError e = InitError(107);
      EXPECT_EQ(e.code, 553u);
      EXPECT_EQ(e.text, c.refused);
      EXPECT_EQ(e.file, "..\\BBMgr_Skip_PrivateArea");
      continue;
    }
    BadBlockMgr* s = Scanned(107, {{}, {}, {0, 1, 2}});
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->NumBlocksProgGet(), c.blocks);
    EXPECT_EQ(s->NumBlocksReadGet(), c.blocks);
    // With blocks 0 to 2 bad on DUT 2, logical 0 goes to block 3 and logical 1 to block 4.
    EXPECT_EQ(Translate(s, 1), (Phys{1, 1, 4, 1}));
    Release(s);
  }
}

TEST_F(LimitSkip, BlockZeroOnlyDeselectsAllButTheLastBlockOnce) {
  BadBlockMgr* s = Scanned(209, {{}, {3}});
  ASSERT_NE(s, nullptr);
  const std::vector<sim::SectorChange> changes = host.SectorChanges();
  // One selection of block 0 and 4,094 deselections of blocks 1 to 4094. Block 4095 gets no change
  // and so stays selected, as checked below.
  ASSERT_EQ(changes.size(), 4095u);
  EXPECT_EQ(changes[0].block, 0u);
  EXPECT_EQ(changes[0].select, 1u);
  for (uint32_t k = 1; k < changes.size(); ++k) {
    EXPECT_EQ(changes[k].map, uint32_t{SECTOR_MAP_PROG});
    EXPECT_EQ(changes[k].block, k);
    EXPECT_EQ(changes[k].select, 0u);
  }
  EXPECT_EQ(host.SectorCommitCount(), 1u);
  EXPECT_TRUE(host.SectorSelectedGet(SECTOR_MAP_PROG, 4095));
  EXPECT_FALSE(host.SectorSelectedGet(SECTOR_MAP_PROG, 4094));
  // The program count still spans the whole device; the sector map is what holds programming back.
  EXPECT_EQ(s->NumBlocksProgGet(), 4096u);
  // A read ends where the skip places every block within the bad-block limit.
  EXPECT_EQ(s->NumBlocksReadGet(), 4016u);
  EXPECT_EQ(Translate(s, 3), (Phys{3, 4, 3, 3}));
  EXPECT_EQ(Translate(s, 4015), (Phys{4015, 4016, 4015, 4015}));
  Release(s);
}

// Bad blocks 0 and 1 are logged under separate names, and either one fails its socket. Translation
// still works on the failed sockets: with 0 and 1 bad, logical 2 is the third good block, 4.
TEST_F(LimitSkip, EmpNeedsBlocksZeroAndOneGood) {
  BadBlockMgr* s = Build(146);
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(s->HasSpecialBBmark(), 1);
  const BadBlockMgr::SpecialBBmark* t = s->GetSpecialBBmark();
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(std::vector<int16_t>(t, t + 7), (std::vector<int16_t>{3, 3, 0, 0, 0, 3, 15}));
  EXPECT_EQ(s->NumBlocksProgGet(), 4016u);
  Report(s, {{2}, {0, 1}, {1}});
  Mark();
  EXPECT_FALSE(s->BadBlocksReadNotify());
  // The base check reports block 0 first; every listed block 0 or 1 follows,
  // reported only while its socket is still on.
  EXPECT_THAT(Events(), ElementsAre("Block 0 is bad on Skt3", "\tMBBS block of DUT2\tis bad\n",
                                    "\tIFBS block of DUT2\tis bad\n", "\tIFBS block of DUT3\tis bad\n"));
  // DUT index 1 was already failed by the base for block 0, so its two later lines bring no
  // report. The second report is index 2, mask 0x4.
  ASSERT_EQ(Reports().size(), 2u);
  EXPECT_EQ(Reports()[0].mask, 0x2);
  EXPECT_EQ(Reports()[1].mask, 0x4);
  EXPECT_EQ(Reports()[1].data, 0);
  EXPECT_EQ(Translate(s, 2), (Phys{3, 4, 3, 2}));
  Release(s);

  // A refused table is an error, never a null table behind the mark flag.
  host.MemFailNth(1);
  const sim::HostError e = InitError(146);
  EXPECT_EQ(e.code, 553u);
  EXPECT_EQ(e.file, "..\\MarkTable");
  params.data_width = 32;
  EXPECT_EQ(InitError(146).text, "device\tdata width specified niether 16\tnor\t8!?");
}

// The scheme supplies expected data and masks for two pages per block, takes in the compare
// results page by page, and gathers them into one byte per block with a bit for each DUT.
TEST_F(LimitSkip, MainByteMarksJudgeEachSocketAlone) {
  BadBlockMgr* s = Build(290);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->BB_QueryStyle(), BadBlockMgr::BBMARK_PAGECHECK);
  EXPECT_EQ(s->BB_MarkGetNumPages(7), 2);
  EXPECT_EQ(s->BB_InitialHandleBBMark(), 1);
  std::vector<uint16_t> expected(2112), masks(2112);
  for (int i = 0; i < 2; ++i) {
    int page = -1;
    EXPECT_EQ(s->BB_MarkQueryPage(i, 5, page, expected.data(), masks.data()), 1);
    EXPECT_EQ(page, i);
    for (uint32_t k = 0; k < 2112; ++k) {
      const bool mark = k == 1024 || k == 1025;
      ASSERT_EQ(masks[k], mark ? 0xFF00 : 0xFFFF) << k;
      if (mark) {
        EXPECT_EQ(expected[k], 0x0000);
      }
    }
  }
  // Result words: bit i set = DUT i did not match the expected 0x00.
  std::vector<uint16_t> words(2112, 0xFFFF);
  // 0xFFFB has only bit 2 clear, so DUT 2 alone matched the mark and map[9] becomes 0x4. One mark
  // byte on one of the two pages is enough.
  words[1025] = 0xFFFB;  // page 1 byte 1025 reads 0x00 on DUT 2 alone
  EXPECT_EQ(s->BB_MarkAnalyzePageResult(1, 9, words.data()), 0);
  words.assign(2112, 0xFFFF);
  words[1024] = 0xFFF0;  // on every DUT, block 12
  EXPECT_EQ(s->BB_MarkAnalyzePageResult(0, 12, words.data()), 0);
  board.ActiveMaskSet(0x7);
  words.assign(2112, 0xFFFF);
  words[1024] = 0xFFF7;  // DUT 3 is off: not marked
  EXPECT_EQ(s->BB_MarkAnalyzePageResult(0, 13, words.data()), 0);
  // The 0xEE fill shows that the call writes every entry: blocks 9 and 12 are non-zero, which
  // leaves 4,094 zeros.
  std::vector<uint8_t> map(4096, 0xEE);
  EXPECT_EQ(s->BB_GetBadBlockInfo(map.data()), 1);
  EXPECT_EQ(map[9], 0x4);
  EXPECT_EQ(map[12], 0xF);
  EXPECT_EQ(map[13], 0x0);
  EXPECT_EQ(std::count(map.begin(), map.end(), 0), 4094);
  // A new scan starts clean.
  EXPECT_EQ(s->BB_InitialHandleBBMark(), 1);
  EXPECT_EQ(s->BB_GetBadBlockInfo(map.data()), 1);
  EXPECT_EQ(std::count(map.begin(), map.end(), 0), 4096);
  Release(s);

  struct Case {
    uint8_t width;
    uint32_t page;
    const char* text;
  };
  // Each row breaks one condition and keeps the other valid, so the text shows which check
  // answered.
  const Case cases[] = {{16, 2048, "Current only support 8 bit device."},
                        {8, 4096, "Current only support 2048+64 8bit."}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    params.data_width = c.width;
    params.page_size = c.page;
    const sim::HostError e = InitError(290);
    EXPECT_EQ(e.code, 553u);
    EXPECT_EQ(e.text, c.text);
    EXPECT_EQ(e.file, "..\\BBMgr_Skip_MTK8636");
  }
}

}  // namespace
}  // namespace skiptest
