// Skip schemes that write a bad-block table on every socket, at scheme level:
// partitions and the program map, the table pages read back by a reader of
// the format, the fixed table blocks and the room below them.
#include <cstring>

#include "skip_fixture.h"
#include "bbm/codec/HammingCodes.h"
#include "kd_bbt_reader.h"
#include "mtd_bbt_reader.h"

namespace skiptest {
namespace {

using ::testing::ElementsAre;
using Bytes = std::vector<uint8_t>;
using kdbbt::KdTable;
using kdbbt::ReadKd;
using mtdbbt::Read;
using mtdbbt::Table;

uint16_t Ecc1(const uint8_t* run) {
  uint8_t q[2];
  NAND_m_Ecc1Calculate(run, q, 256);
  return static_cast<uint16_t>(q[0] | q[1] << 8);
}

constexpr uint32_t kBlockBytes = 64u * 2048u;  // partition addresses count main bytes

class MtdBbtSkip : public SkipRig {
 protected:
  void Partitions(std::vector<std::array<uint64_t, 3>> parts) {  // start, end, length in bytes
    host.SettingSet("SMP Partition Number", static_cast<uint32_t>(parts.size()));
    for (size_t i = 0; i < parts.size(); ++i) {
      const std::string n = "SMP Partition " + std::to_string(i + 1) + " ";
      host.SettingSet(n + "Start", static_cast<uint32_t>(parts[i][0]));
      host.SettingSet(n + "End", static_cast<uint32_t>(parts[i][1]));
      host.SettingSet(n + "Length", static_cast<uint32_t>(parts[i][2]));
    }
  }
  // Page 0 of logical block `blk` as the scheme hands it to each socket.
  std::array<Bytes, 4> TablePages(BadBlockMgr* s, uint32_t blk) {
    Bytes window(2 * 64 * 2112, 0x77);
    ImagePageInfo w{};
    w.beg_data_p = window.data();
    w.end_data_p = window.data() + window.size() - 1;
    w.beg_addr = 4094u * 64u * 2112u;
    w.beg_sector = 4094;
    w.num_sectors = 2;
    BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_SHARED;
    uint8_t* ptr[4] = {};
    s->PageDataGet(blk, 0, mode, ptr, w);
    EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_PER_SOCKET);
    std::array<Bytes, 4> out;
    for (unsigned i = 0; i < 4; ++i) {
      EXPECT_NE(ptr[i], nullptr);
      if (ptr[i] != nullptr) out[i].assign(ptr[i], ptr[i] + 2112);
    }
    // Other pages of the table blocks are the image's.
    s->PageDataGet(blk, 1, mode, ptr, w);
    EXPECT_EQ(ptr[0], window.data() + ((blk - 4094) * 64 + 1) * 2112);
    return out;
  }
};

TEST_F(MtdBbtSkip, EachSocketsTableMarksItsOwnBadBlocks) {
  Partitions({{0, 8ull * kBlockBytes - 1, 8ull * kBlockBytes}});
  BadBlockMgr* s = Build(197);
  ASSERT_NE(s, nullptr);
  Report(s, {{}, {4, 5, 6}, {2050, 3999}, {}});
  EXPECT_FALSE(s->BadBlocksReadNotify());
  const std::array<Bytes, 4> mirror = TablePages(s, 4094);
  const std::array<Bytes, 4> main = TablePages(s, 4095);
  const std::vector<uint32_t> want[4] = {{}, {4, 5, 6}, {2050, 3999}, {}};
  for (unsigned i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    for (const auto& [page, pattern] : {std::pair<const Bytes&, const char*>{mirror[i], "1tbB"}, {main[i], "Bbt0"}}) {
      const Table t = Read(page, 4096);
      EXPECT_EQ(t.bad, want[i]);
      EXPECT_EQ(t.pattern, pattern);
      EXPECT_EQ(t.version, 1);
      EXPECT_TRUE(t.parityOk);
      EXPECT_TRUE(t.restErased);
    }
    EXPECT_EQ(mirror[i][1], i == 1 ? 0xC0 : 0xFF);
  }
  // A clean socket: 0xFF but bytes 512-527.
  for (uint32_t k = 0; k < 2112; ++k) {
    if (k >= 512 && k < 528) continue;
    ASSERT_EQ(main[0][k], 0xFF) << k;
  }

  // The next device set's tables show only its own bad blocks.
  s->NewDevicesNotify();
  Report(s, {{7}, {}, {}, {}});
  EXPECT_FALSE(s->BadBlocksReadNotify());
  EXPECT_EQ(Read(TablePages(s, 4095)[0], 4096).bad, (std::vector<uint32_t>{7}));
  EXPECT_TRUE(Read(TablePages(s, 4095)[1], 4096).bad.empty());
}

TEST_F(MtdBbtSkip, PartitionsSelectTheProgramMapAndTheTablesAlways) {
  struct Case {
    std::vector<std::array<uint64_t, 3>> parts;
    std::vector<std::pair<uint32_t, bool>> selected;  // block, selected
  };
  const Case cases[] = {
      {{}, {{0, false}, {4093, false}, {4094, true}, {4095, true}}},
      {{{0, 4ull * kBlockBytes - 1, 3ull * kBlockBytes - 100}},
       {{0, true}, {2, true}, {3, false}, {4, false}, {4093, false}, {4094, true}}},
      {{{10ull * kBlockBytes, 20ull * kBlockBytes - 1, 2ull * kBlockBytes},
        {4094ull * kBlockBytes, 4096ull * kBlockBytes - 1, 2ull * kBlockBytes}},
       // Blocks outside the partitions' walks keep the host's selection.
       {{9, true}, {10, true}, {11, true}, {12, false}, {19, false}, {20, true}, {4094, true}, {4095, true}}},
      // A partition ending at the device's last byte leaves its blocks past the data out,
      // but not the two table blocks.
      {{{0, 4096ull * kBlockBytes - 1, 8ull * kBlockBytes}},
       {{7, true}, {8, false}, {4093, false}, {4094, true}, {4095, true}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.parts.size());
    for (uint32_t b = 0; b < 4096; ++b) host.SectorSelectSet(SECTOR_MAP_PROG, b, 1);
    host.SectorMapCommit();
    const uint32_t commits = host.SectorCommitCount();
    Partitions(c.parts);
    BadBlockMgr* s = Scanned(197, {});
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(host.SectorCommitCount(), commits + 1);
    for (const auto& [b, on] : c.selected) EXPECT_EQ(host.SectorSelectedGet(SECTOR_MAP_PROG, b), on) << b;
    EXPECT_EQ(s->NumBlocksProgGet(), 4096u);
    Release(s);
  }
}

TEST_F(MtdBbtSkip, SetUpErrors) {
  struct Case {
    std::vector<std::array<uint64_t, 3>> parts;
    int count;       // "SMP Partition Number" when not the parts' count; -2: absent
    uint32_t image;  // the data file's blocks
    uint32_t page;
    uint32_t code;
    const char* text;           // nullptr: accepted
    uint32_t imgBlocks = 4096;  // the part's image, which the host holds
  };
  const uint64_t end = 4096ull * kBlockBytes;
  const Case cases[] = {
      {{{0, end - 1, kBlockBytes}}, -1, 4096, 2048, 0, nullptr},
      {{{0, end + kBlockBytes - 1, kBlockBytes}}, -1, 4096, 2048, 553, "Partition End Address exceeds device size."},
      {{}, -2, 4096, 2048, 553, "Missing parameter: SMP Partition Number"},
      {{}, 17, 4096, 2048, 553, "SMP Partition Number 17 is above 16."},
      {{{4000ull * kBlockBytes, end - 1, 20ull * kBlockBytes}},
       -1,
       4096,
       2048,
       553,
       "SMP Partition 1 programs logical blocks 4016 ~ 4019, which have no physical block."},
      // A data file short of the tables is served from the host's whole
      // image; an image of fewer blocks than the part never reaches them.
      {{}, -1, 16, 2048, 0, nullptr},
      {{}, -1, 16, 2048, 553, "The image must reach blocks 4094 and 4095, which hold the bad block tables.", 4095},
      {{}, -1, 4096, 4096, 40, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text == nullptr ? "accepted" : c.text);
    host.SettingErase("SMP Partition Number");
    Partitions(c.parts);
    if (c.count == -2) host.SettingErase("SMP Partition Number");
    if (c.count >= 0) host.SettingSet("SMP Partition Number", static_cast<uint32_t>(c.count));
    host.ImageSourceSet(uint64_t{c.image} * 64 * 2112,
                        [](uint64_t, uint8_t* dst, uint32_t n) { std::memset(dst, 0xFF, n); });
    params.page_size = c.page;
    params.spare_size = c.page / 32;
    params.img_blocks = c.imgBlocks;
    host.SettingSet("Bad block handling type", 197);
    BadBlockMgr* s = BadBlockMgr::Construct(&params, nullptr);
    ASSERT_NE(s, nullptr);
    if (c.text == nullptr) {
      EXPECT_EQ(s->Initialize(), 0);
    } else {
      const sim::HostError e = HostErrorOf([&] { s->Initialize(); });
      EXPECT_EQ(e.code, c.code);
      EXPECT_EQ(e.text, c.text);
      const bool reach = std::string(c.text).rfind("The image must reach", 0) == 0;
      EXPECT_EQ(e.file, reach ? "..\\ImageReach" : "..\\BBMgr_Skip_iMX51_2Kpage");
    }
    s->DeleteObj();
    EXPECT_EQ(host.MemLiveCount(), 0u);
  }
}

TEST_F(MtdBbtSkip, NoDataBlockLandsOnATableBlock) {
  // Partition 1 programs logical 0 .. 4015, the last the skip can place.
  Partitions({{0, 4016ull * kBlockBytes - 1, 4016ull * kBlockBytes}});
  BadBlockMgr* s = Build(197);
  ASSERT_NE(s, nullptr);
  std::vector<uint32_t> many, fewer;
  for (uint32_t b = 100; b < 179; ++b) many.push_back(b);   // 79 = max - 1
  for (uint32_t b = 100; b < 178; ++b) fewer.push_back(b);  // 78
  Report(s, {fewer, many, {4095}, {}});
  Mark();
  EXPECT_FALSE(s->BadBlocksReadNotify());
  EXPECT_THAT(Events(), ElementsAre("Not enough good blocks on Skt3 for logical block 4015 below the bad block tables",
                                    "Bad block table block 4094 or 4095 is bad on Skt2"));
  ASSERT_EQ(Reports().size(), 2u);
  EXPECT_EQ(Reports()[0].mask, 0x2);
  EXPECT_EQ(Reports()[1].mask, 0x4);
  // DUT 0 fits exactly; DUT 1's last block has no place there.
  EXPECT_EQ(Translate(s, 4015), (Phys{4093, BadBlockMgr::kNoBlock, 4015, 4015}));
  EXPECT_EQ(Translate(s, 4094), (Phys{4094, 4094, 4094, 4094}));
  EXPECT_EQ(Translate(s, 4016)[3], BadBlockMgr::kNoBlock);
  Release(s);
}

class KdBbtSkip : public SkipRig {
 protected:
  KdBbtSkip() { host.SettingSet("Hardware ECC", 0); }
  // Pages 0 and 1 of logical block `blk` for each socket.
  std::array<std::pair<Bytes, Bytes>, 4> Copy(BadBlockMgr* s, uint32_t blk) {
    Bytes window(2 * 64 * 2112, 0x77);
    ImagePageInfo w{};
    w.beg_data_p = window.data();
    w.end_data_p = window.data() + window.size() - 1;
    w.beg_addr = 4094u * 64u * 2112u;
    w.beg_sector = 4094;
    w.num_sectors = 2;
    std::array<std::pair<Bytes, Bytes>, 4> out;
    for (uint32_t page = 0; page < 2; ++page) {
      BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_SHARED;
      uint8_t* ptr[4] = {};
      s->PageDataGet(blk, page, mode, ptr, w);
      EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_PER_SOCKET);
      for (unsigned i = 0; i < 4; ++i) (page == 0 ? out[i].first : out[i].second).assign(ptr[i], ptr[i] + 2112);
    }
    BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_SHARED;
    uint8_t* ptr[4] = {};
    s->PageDataGet(blk, 2, mode, ptr, w);
    EXPECT_EQ(ptr[0], window.data() + ((blk - 4094) * 64 + 2) * 2112);
    return out;
  }
};

TEST_F(KdBbtSkip, TwoCopiesOfEachSocketsTableInItsTopGoodBlocks) {
  BadBlockMgr* s = Build(227);
  ASSERT_NE(s, nullptr);
  Report(s, {{}, {5}, {4095}, {}});
  EXPECT_FALSE(s->BadBlocksReadNotify());
  const auto main = Copy(s, 4095), second = Copy(s, 4094);
  const std::vector<uint32_t> bad[4] = {{}, {5}, {4095}, {}};
  for (unsigned i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    for (const auto& [pages, copy] :
         {std::pair<const std::pair<Bytes, Bytes>&, uint32_t>{main[i], 0}, {second[i], 1}}) {
      const KdTable t = ReadKd(pages.first, pages.second);
      EXPECT_EQ(t.name, std::string("BBT\0", 4));
      EXPECT_EQ(t.copy, copy);
      EXPECT_EQ(t.size, 0x200u);
      EXPECT_EQ(t.count, bad[i].size());
      EXPECT_EQ(t.bad, bad[i]);
      for (uint32_t k = 20; k < 31; ++k) EXPECT_EQ(pages.first[k], 0x00) << k;
      for (uint32_t k = 31; k < 2048; ++k) ASSERT_EQ(pages.first[k], 0xFF) << k;
      for (uint32_t l = 0; l < 8; ++l) {
        EXPECT_EQ(t.headerCodes[l], Ecc1(pages.first.data() + 256 * l)) << l;
        EXPECT_EQ(t.mapCodes[l], Ecc1(pages.second.data() + 256 * l)) << l;
      }
      for (uint32_t k = 2064; k < 2112; ++k) ASSERT_EQ(pages.second[k], 0xFF) << k;
    }
    EXPECT_EQ(main[i].second[1], i == 1 ? 0xF3 : 0xFF);
  }
  // A clean map page: every run's code 00 00.
  EXPECT_EQ(ReadKd(main[0].first, main[0].second).mapCodes, std::vector<uint16_t>(8, 0));
  // The top block bad on DUT 2: its copies in 4094 and 4093.
  EXPECT_EQ(Translate(s, 4095), (Phys{4095, 4095, 4094, 4095}));
  EXPECT_EQ(Translate(s, 4094), (Phys{4094, 4094, 4093, 4094}));
  EXPECT_EQ(Translate(s, 6), (Phys{6, 7, 6, 6}));

  // The next device set: only its own blocks.
  s->NewDevicesNotify();
  Report(s, {{9}, {}, {}, {}});
  EXPECT_FALSE(s->BadBlocksReadNotify());
  const auto again = Copy(s, 4095);
  EXPECT_EQ(ReadKd(again[0].first, again[0].second).bad, (std::vector<uint32_t>{9}));
  EXPECT_TRUE(ReadKd(again[1].first, again[1].second).bad.empty());
  EXPECT_EQ(ReadKd(again[1].first, again[1].second).count, 0u);
  Release(s);
}

TEST_F(KdBbtSkip, HardwareEccLeavesTheSpareErased) {
  host.SettingSet("Hardware ECC", 1);
  BadBlockMgr* s = Scanned(227, {{3}});
  ASSERT_NE(s, nullptr);
  for (const auto& pages : Copy(s, 4095)) {
    for (uint32_t k = 2048; k < 2112; ++k) ASSERT_EQ(pages.first[k], 0xFF) << k;
    for (uint32_t k = 2048; k < 2112; ++k) ASSERT_EQ(pages.second[k], 0xFF) << k;
  }
  Release(s);
}

TEST_F(KdBbtSkip, ProgramMapRoomAndSetUpErrors) {
  Mark();
  BadBlockMgr* s = Build(227);
  ASSERT_NE(s, nullptr);
  EXPECT_THAT(Events(), ElementsAre("Bad blocking scheme = Skip_KD_BBT", "ECC config for BBT 0 \n",
                                    "Logical blocks 4016 ~ 4093 have no physical block and are not programmed\n"));
  EXPECT_TRUE(host.SectorSelectedGet(SECTOR_MAP_PROG, 4015));
  EXPECT_FALSE(host.SectorSelectedGet(SECTOR_MAP_PROG, 4016));
  EXPECT_FALSE(host.SectorSelectedGet(SECTOR_MAP_PROG, 4093));
  EXPECT_TRUE(host.SectorSelectedGet(SECTOR_MAP_PROG, 4094));
  EXPECT_TRUE(host.SectorSelectedGet(SECTOR_MAP_PROG, 4095));
  EXPECT_EQ(s->GetBadBlockMarkOffset(), 48u);
  std::vector<uint32_t> many, fewer;
  for (uint32_t b = 100; b < 179; ++b) many.push_back(b);   // 79 = max - 1
  for (uint32_t b = 100; b < 178; ++b) fewer.push_back(b);  // 78
  Report(s, {fewer, many});
  Mark();
  EXPECT_FALSE(s->BadBlocksReadNotify());
  EXPECT_THAT(Events(), ElementsAre("Not enough good blocks on Skt3 for the image and the bad block tables"));
  EXPECT_EQ(Translate(s, 4015), (Phys{4093, BadBlockMgr::kNoBlock, 4015, 4015}));
  Release(s);

  host.SettingErase("Hardware ECC");
  host.SettingSet("Bad block handling type", 227);
  BadBlockMgr* m = BadBlockMgr::Construct(&params, nullptr);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(HostErrorOf([&] { m->Initialize(); }).text, "Missing parameter: Hardware ECC");
  m->DeleteObj();

  host.SettingSet("Hardware ECC", 0);
  host.WorkSpaceSet(33791);
  BadBlockMgr* w = BadBlockMgr::Construct(&params, nullptr);
  ASSERT_NE(w, nullptr);
  const sim::HostError e = HostErrorOf([&] { w->Initialize(); });
  EXPECT_EQ(e.code, 545u);
  EXPECT_EQ(e.text, "ECC config for BBT 0 \nWork Space not large enough, check Database !!!");
  w->DeleteObj();
  EXPECT_EQ(host.MemLiveCount(), 0u);

  params.page_size = 512;
  params.spare_size = 16;
  const sim::HostError g = HostErrorOf([&] { BadBlockMgr::Construct(&params, nullptr); });
  EXPECT_EQ(g.code, 553u);
  EXPECT_EQ(g.text, "Not supported NAND GEOMETRY ");
  EXPECT_EQ(g.file, "..\\BBMgr_Skip_KD_BBT");
}

class BbListSkip : public SkipRig {
 protected:
  BbListSkip() { params.img_blocks = 2; }
  // Pages 0 and 1 of logical block 0 as each socket gets them.
  std::array<std::pair<Bytes, Bytes>, 4> BlockZero(BadBlockMgr* s) {
    ImagePageInfo w = Window(image);
    w.num_sectors = 2;
    std::array<std::pair<Bytes, Bytes>, 4> out;
    for (uint32_t page = 0; page < 2; ++page) {
      BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_SHARED;
      uint8_t* ptr[4] = {};
      s->PageDataGet(0, page, mode, ptr, w);
      EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_PER_SOCKET);
      for (unsigned i = 0; i < 4; ++i) (page == 0 ? out[i].first : out[i].second).assign(ptr[i], ptr[i] + 2112);
    }
    return out;
  }
  Bytes image = Bytes(size_t{2} * 64 * 2112, 0x3C);
};

TEST_F(BbListSkip, BlockZeroCarriesEachSocketsCountAndList) {
  for (size_t k = 0; k < image.size(); ++k) image[k] = static_cast<uint8_t>(k * 7);
  BadBlockMgr* s = Scanned(101, {{}, {3, 300}, {0}});
  ASSERT_NE(s, nullptr);
  const auto pages = BlockZero(s);
  const Bytes src(image.begin(), image.begin() + 2112);
  for (unsigned i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    Bytes want = src;
    want[41] = i == 1 ? 2 : i == 2 ? 1 : 0;
    EXPECT_EQ(pages[i].first, want);
  }
  EXPECT_EQ(pages[0].second, Bytes(2112, 0xFF));
  EXPECT_EQ(Bytes(pages[1].second.begin(), pages[1].second.begin() + 5), (Bytes{0x00, 0x03, 0x01, 0x2C, 0xFF}));
  EXPECT_EQ(Bytes(pages[2].second.begin(), pages[2].second.begin() + 3), (Bytes{0x00, 0x00, 0xFF}));
  // Block 0 bad: logical 0 on block 1 there; other pages are the image's.
  EXPECT_EQ(Translate(s, 0), (Phys{0, 0, 1, 0}));
  EXPECT_EQ(Translate(s, 3), (Phys{3, 4, 4, 3}));
  EXPECT_EQ(s->NumBlocksProgGet(), 2u);
  const auto [mode, at] = Pages(s, image, 0, 2);
  EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_SHARED);
  EXPECT_EQ(at[3], At(0, 2));
  EXPECT_EQ(ReadPage(s, image, 0, 0), 0);  // a read gets the image's page, unpatched

  // The next device set: the page-0 copy taken from the image stays, with
  // the new count.
  std::fill(image.begin(), image.begin() + 2112, 0x11);
  s->NewDevicesNotify();
  Report(s, {{7, 8, 9}});
  EXPECT_FALSE(s->BadBlocksReadNotify());
  const auto again = BlockZero(s);
  Bytes want = src;
  want[41] = 3;
  EXPECT_EQ(again[0].first, want);
  EXPECT_EQ(again[1].second, Bytes(2112, 0xFF));
  Release(s);
}

TEST_F(BbListSkip, PageTooSmallForTheListAndRefusedBuffers) {
  params.blk_bad_max = 1025;
  host.SettingSet("Bad block handling type", 101);
  BadBlockMgr* s = BadBlockMgr::Construct(&params, nullptr);
  ASSERT_NE(s, nullptr);
  sim::HostError e = HostErrorOf([&] { s->Initialize(); });
  EXPECT_EQ(e.code, 553u);
  EXPECT_EQ(e.text, "Too many Bad Block Number locations needed!!");
  EXPECT_EQ(e.file, "..\\BBMgr_Skip_BBList");
  s->DeleteObj();
  params.blk_bad_max = 80;
  host.MemFailNth(2);
  BadBlockMgr* f = BadBlockMgr::Construct(&params, nullptr);
  ASSERT_NE(f, nullptr);
  e = HostErrorOf([&] { f->Initialize(); });
  EXPECT_EQ(e.text, "Allocation of Bad Block Number page Failed.");
  f->DeleteObj();
  EXPECT_EQ(host.MemLiveCount(), 0u);
}

}  // namespace
}  // namespace skiptest
