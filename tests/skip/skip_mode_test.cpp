// Mode4 and Mode5 skip schemes at scheme level: the table page decoded by a
// reader of the format, the placement one good block up, the offset, the
// program map, the fit check and the set-up errors.
#include <cstring>

#include "mode_bbt_reader.h"
#include "skip_fixture.h"

namespace skiptest {
namespace {

using ::testing::ElementsAre;
using Bytes = std::vector<uint8_t>;
using modebbt::ReadMode;

class ModeSkip : public SkipRig {
 protected:
  // Page `page` of logical block `blk` as each socket gets it (per-socket mode).
  std::array<Bytes, 4> TablePages(BadBlockMgr* s, uint32_t blk, uint32_t page) {
    Bytes window(2112, 0x77);
    ImagePageInfo w{};
    w.beg_data_p = window.data();
    w.end_data_p = window.data() + window.size() - 1;
    w.beg_addr = (uint64_t{blk} * 64 + page) * 2112;
    w.beg_sector = blk;
    w.num_sectors = 1;
    BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_SHARED;
    uint8_t* ptr[4] = {};
    s->PageDataGet(blk, page, mode, ptr, w);
    EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_PER_SOCKET);
    std::array<Bytes, 4> out;
    for (unsigned i = 0; i < 4; ++i) {
      EXPECT_NE(ptr[i], nullptr);
      EXPECT_NE(ptr[i], window.data());
      if (ptr[i] != nullptr) out[i].assign(ptr[i], ptr[i] + 2112);
    }
    return out;
  }
};

TEST_F(ModeSkip, TablePagesAndPlacementOneGoodBlockUp) {
  struct Case {
    uint32_t id;
    bool mode5;
    const char* tag;
    uint32_t progBlocks;  // full image of 4,096 blocks, max 80
  };
  const Case cases[] = {{53, false, "NAND128MMODE4", 4017}, {72, true, "NAND002GMODE5", 4017}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    BadBlockMgr* s = Scanned(c.id, {{}, {7, 300}, {0, 2}, {}});
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->NumBlocksProgGet(), c.progBlocks);
    EXPECT_EQ(s->NumBlocksReadGet(), 4016u);
    const uint32_t t = c.progBlocks - 1;
    // Every page of the table block is the socket's table page.
    const std::array<Bytes, 4> first = TablePages(s, t, 0), last = TablePages(s, t, 63);
    EXPECT_EQ(first, last);
    const std::vector<uint32_t> bad[4] = {{}, {7, 300}, {0, 2}, {}};
    for (unsigned i = 0; i < 4; ++i) {
      SCOPED_TRACE(i);
      const modebbt::ModeTable m = ReadMode(first[i], c.mode5);
      EXPECT_EQ(m.tag, c.tag);
      EXPECT_EQ(m.countField, bad[i].size() + 1);
      EXPECT_EQ(m.bad, bad[i]);
      EXPECT_TRUE(m.fixedBytesOk);
      EXPECT_TRUE(m.restErased);
    }
    if (!c.mode5) {
      // A clean socket: tag, 00, FF FF, 01, 00 00, then 0xFF.
      Bytes want(2112, 0xFF);
      std::memcpy(want.data(), "NAND128MMODE4", 13);
      const uint8_t fields[] = {0x00, 0xFF, 0xFF, 0x01, 0x00, 0x00};
      std::memcpy(want.data() + 13, fields, sizeof fields);
      EXPECT_EQ(first[0], want);
    } else {
      EXPECT_EQ(Bytes(first[1].begin() + 16, first[1].begin() + 24),
                (Bytes{0x03, 0x00, 0x00, 0x00, 0x07, 0x00, 0x2C, 0x01}));
    }
    // The table in the first good block, image block a in good block a + 1.
    EXPECT_EQ(Translate(s, t), (Phys{0, 0, 1, 0}));
    EXPECT_EQ(Translate(s, 0), (Phys{1, 1, 3, 1}));
    EXPECT_EQ(Translate(s, 6), (Phys{7, 8, 9, 7}));
    EXPECT_EQ(Translate(s, 4015), (Phys{4016, 4018, 4018, 4016}));
    // Other blocks are the image's pages.
    Bytes image(size_t{2} * 64 * 2112, 0x3C);
    const auto [mode, at] = Pages(s, image, 1, 5);
    EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_SHARED);
    EXPECT_EQ(at[0], At(1, 5));
    // Beyond the blocks programmed or the block's pages: error 40.
    for (const auto& [blk, page] : {std::pair<uint32_t, uint32_t>{c.progBlocks, 0}, {t, 64}}) {
      const sim::HostError e = HostErrorOf([&, b = blk, p = page] { Pages(s, image, b, p); });
      EXPECT_EQ(e.code, 40u);
      EXPECT_EQ(e.text, "");
    }

    // The next device set's tables hold only its own bad blocks.
    s->NewDevicesNotify();
    Report(s, {{9}});
    EXPECT_FALSE(s->BadBlocksReadNotify());
    const std::array<Bytes, 4> again = TablePages(s, t, 0);
    EXPECT_EQ(ReadMode(again[0], c.mode5).bad, (std::vector<uint32_t>{9}));
    EXPECT_TRUE(ReadMode(again[1], c.mode5).bad.empty());
    Release(s);
  }
}

TEST_F(ModeSkip, OffsetMovesTheImageUpAndLeavesTheTableOut) {
  host.SettingSet("device blocks offset", 2);
  for (uint32_t id : {53u, 72u}) {
    SCOPED_TRACE(id);
    BadBlockMgr* s = Scanned(id, {{}, {1}});
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->NumBlocksProgGet(), 4014u);
    EXPECT_EQ(s->NumBlocksReadGet(), 4014u);
    // Image block 0 in the fourth good block.
    EXPECT_EQ(Translate(s, 0), (Phys{3, 4, 3, 3}));
    // The last block is the image's: no table.
    Bytes window(2112, 0x77);
    ImagePageInfo w{};
    w.beg_data_p = window.data();
    w.end_data_p = window.data() + window.size() - 1;
    w.beg_addr = uint64_t{4013} * 64 * 2112;
    w.num_sectors = 1;
    BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_PER_SOCKET;
    uint8_t* ptr[4] = {};
    s->PageDataGet(4013, 0, mode, ptr, w);
    EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_SHARED);
    EXPECT_EQ(ptr[2], window.data());
    Release(s);
  }
}

TEST_F(ModeSkip, Mode5PutsTheTableInPlaceOfAShortImagesLastBlock) {
  params.img_blocks = 10;
  for (uint32_t b : {9u, 10u}) {
    host.SectorSelectSet(SECTOR_MAP_PROG, b, 0);
    host.SectorSelectSet(SECTOR_MAP_ERASE, b, 0);
  }
  host.SectorMapCommit();
  BadBlockMgr* s = Scanned(72, {{}, {3}});
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->NumBlocksProgGet(), 10u);
  EXPECT_EQ(s->NumBlocksReadGet(), 10u);
  EXPECT_TRUE(host.SectorSelectedGet(SECTOR_MAP_PROG, 9));
  EXPECT_TRUE(host.SectorSelectedGet(SECTOR_MAP_ERASE, 9));
  EXPECT_FALSE(host.SectorSelectedGet(SECTOR_MAP_PROG, 10));
  EXPECT_EQ(ReadMode(TablePages(s, 9, 0)[1], true).bad, (std::vector<uint32_t>{3}));
  EXPECT_EQ(Translate(s, 9), (Phys{0, 0, 0, 0}));
  EXPECT_EQ(Translate(s, 8), (Phys{9, 10, 9, 9}));
  Release(s);
  // Mode4 leaves the sector maps as the host set them.
  host.SectorSelectSet(SECTOR_MAP_PROG, 9, 0);
  host.SectorSelectSet(SECTOR_MAP_ERASE, 9, 0);
  host.SectorMapCommit();
  params.img_blocks = 4096;
  host.SectorSelectSet(SECTOR_MAP_PROG, 4016, 1);
  host.SectorMapCommit();
  BadBlockMgr* m = Build(53);
  ASSERT_NE(m, nullptr);
  EXPECT_FALSE(host.SectorSelectedGet(SECTOR_MAP_PROG, 9));
  EXPECT_FALSE(host.SectorSelectedGet(SECTOR_MAP_ERASE, 9));
  Release(m);
}

TEST_F(ModeSkip, ASocketWithoutRoomForTheTableAndImageFailsAlone) {
  std::vector<uint32_t> max, fewer;
  for (uint32_t b = 100; b < 180; ++b) max.push_back(b);    // 80 = max
  for (uint32_t b = 100; b < 179; ++b) fewer.push_back(b);  // 79
  for (uint32_t id : {53u, 72u}) {
    SCOPED_TRACE(id);
    BadBlockMgr* s = Build(id);
    ASSERT_NE(s, nullptr);
    Report(s, {fewer, max, {}, {}});
    Mark();
    EXPECT_FALSE(s->BadBlocksReadNotify());
    EXPECT_THAT(Events(), ElementsAre("Not enough good blocks on Skt3: 4017 needed, 4016 good"));
    ASSERT_EQ(Reports().size(), 1u);
    EXPECT_EQ(Reports()[0].mask, 0x2);
    // The other sockets go on; the failed one is not asked for a block.
    EXPECT_EQ(Translate(s, 4015)[0], 4095u);
    EXPECT_EQ(Translate(s, 4015)[2], 4016u);
    Release(s);
  }
}

TEST_F(ModeSkip, SetUpErrors) {
  struct Case {
    uint32_t id;
    uint32_t image;  // the part's image, which the host holds (the data file: 16 blocks)
    int offset;      // "device blocks offset", -1 absent
    bool deselectTable;
    const char* text;
  };
  const Case cases[] = {
      {53, 4016, -1, false, "The image must reach block 4016, which holds the bad block table."},
      {53, 4016, 1, false, nullptr},
      {72, 4000, -1, false, nullptr},
      {53, 4096, -1, true, "Block 4016, which holds the bad block table, is not selected for programming."},
      {72, 4096, 4016, false, "device blocks offset 4016 leaves no block for the image."},
      {53, 4096, 4015, false, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text == nullptr ? "accepted" : c.text);
    host.SettingErase("device blocks offset");
    if (c.offset >= 0) host.SettingSet("device blocks offset", static_cast<uint32_t>(c.offset));
    params.img_blocks = c.image;
    host.ImageSourceSet(uint64_t{16} * 64 * 2112,
                        [](uint64_t, uint8_t* dst, uint32_t n) { std::memset(dst, 0xFF, n); });
    for (uint32_t b = 0; b < 4096; ++b) host.SectorSelectSet(SECTOR_MAP_PROG, b, c.deselectTable && b == 4016 ? 0 : 1);
    host.SectorMapCommit();
    // The reach refusal is the image-reach check's, the others the mode-table shape's.
    const bool reach = c.text != nullptr && std::string(c.text).rfind("The image must reach", 0) == 0;
    ExpectInitialize(c.id, c.text, 553, reach ? "..\\ImageReach" : "..\\ModeTableSkip");
  }
}

}  // namespace
}  // namespace skiptest
