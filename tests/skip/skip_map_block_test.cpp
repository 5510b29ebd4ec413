// Skip schemes with a block of their own on every socket, at scheme level:
// the block map in block 0 and the re-mark block in the last block, decoded
// by readers of their formats; the host's window is never written.
#include <cstring>

#include "skip_fixture.h"

namespace skiptest {
namespace {

using ::testing::ElementsAre;
using Bytes = std::vector<uint8_t>;

// A window of `blocks` blocks of 0x77 from block `first`.
struct HostWindow {
  HostWindow(uint32_t first, uint32_t blocks) : bytes(size_t{blocks} * 64 * 2112, 0x77) {
    w.beg_data_p = bytes.data();
    w.end_data_p = bytes.data() + bytes.size() - 1;
    w.beg_addr = uint64_t{first} * 64 * 2112;
    w.beg_sector = first;
    w.num_sectors = blocks;
  }
  bool Untouched() const {
    return std::all_of(bytes.begin(), bytes.end(), [](uint8_t b) { return b == 0x77; });
  }
  bool Inside(const uint8_t* p) const { return p >= bytes.data() && p < bytes.data() + bytes.size(); }
  Bytes bytes;
  ImagePageInfo w{};
};

struct Got {
  BadBlockMgr::DATA_MODE_E mode;
  std::array<Bytes, 4> pages;
  bool fromWindow;
};
Got Fetch(BadBlockMgr* s, HostWindow& hw, uint32_t blk, uint32_t page) {
  Got g{BadBlockMgr::DATA_MODE_SHARED, {}, false};
  uint8_t* ptr[4] = {};
  s->PageDataGet(blk, page, g.mode, ptr, hw.w);
  for (unsigned i = 0; i < 4; ++i) {
    EXPECT_NE(ptr[i], nullptr);
    if (ptr[i] == nullptr) continue;
    g.pages[i].assign(ptr[i], ptr[i] + 2112);
    g.fromWindow = g.fromWindow || hw.Inside(ptr[i]);
  }
  return g;
}

// Reader of the block map: entries of the main areas of block 0's pages,
// u16 big-endian, up to the first 0xFFFF; the count of pages with entries.
struct BlockMap {
  std::vector<uint32_t> entries;
  std::vector<uint32_t> perPage;
  bool restErased = true;
};
BlockMap ReadMap(const std::vector<Bytes>& pages) {
  BlockMap m;
  bool ended = false;
  for (const Bytes& p : pages) {
    uint32_t n = 0;
    for (size_t k = 0; k < 2112; k += 2) {
      const uint32_t v = static_cast<uint32_t>(p[k] << 8 | p[k + 1]);
      if (!ended && k < 2048 && v != 0xFFFF) {
        m.entries.push_back(v);
        ++n;
        continue;
      }
      if (k < 2048) ended = true;
      m.restErased = m.restErased && v == 0xFFFF;
    }
    m.perPage.push_back(n);
  }
  return m;
}

class MapBlockSkip : public SkipRig {};

TEST_F(MapBlockSkip, BlockZeroHoldsEachSocketsTranslation) {
  BadBlockMgr* s = Scanned(247, {{}, {5}, {0, 4000}, {}});
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->NumBlocksProgGet(), 4016u);
  HostWindow hw(0, 1);
  std::array<std::vector<Bytes>, 4> pages;
  for (uint32_t p = 0; p < 64; ++p) {
    const Got g = Fetch(s, hw, 0, p);
    EXPECT_FALSE(g.fromWindow) << p;
    EXPECT_EQ(g.mode, p < 4 ? BadBlockMgr::DATA_MODE_PER_SOCKET : BadBlockMgr::DATA_MODE_SHARED);
    for (unsigned i = 0; i < 4; ++i) pages[i].push_back(g.pages[i]);
  }
  EXPECT_TRUE(hw.Untouched());
  const uint32_t cnt[4] = {0, 1, 2, 0};
  for (unsigned i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const BlockMap m = ReadMap(pages[i]);
    EXPECT_TRUE(m.restErased);
    ASSERT_EQ(m.entries.size(), 4016u - cnt[i]);
    EXPECT_THAT(std::vector<uint32_t>(m.perPage.begin(), m.perPage.begin() + 5),
                ElementsAre(1024, 1024, 1024, 944 - cnt[i], 0));
    uint32_t phys[4];
    for (uint32_t k = 0; k < m.entries.size(); ++k) {
      s->BlockNumTranslate(k, phys);
      ASSERT_EQ(m.entries[k], phys[i]) << k;
    }
  }
  EXPECT_EQ(ReadMap(pages[0]).entries[4015], 4015u);
  const std::vector<uint32_t> dut1 = ReadMap(pages[1]).entries;
  EXPECT_THAT(std::vector<uint32_t>(dut1.begin() + 3, dut1.begin() + 8), ElementsAre(3, 4, 6, 7, 8));
  // Other blocks are the image's pages.
  HostWindow one(1, 1);
  const Got g = Fetch(s, one, 1, 0);
  EXPECT_EQ(g.mode, BadBlockMgr::DATA_MODE_SHARED);
  EXPECT_TRUE(g.fromWindow);
  Release(s);
}

TEST_F(MapBlockSkip, EndBlockAndSetUpErrors) {
  host.SettingSet("Special partition end block", 2000);
  for (uint32_t b = 0; b < 4096; ++b) host.SectorSelectSet(SECTOR_MAP_PROG, b, b == 0 ? 0 : 1);
  host.SectorMapCommit();
  BadBlockMgr* s = Scanned(247, {{3}});
  ASSERT_NE(s, nullptr);
  EXPECT_TRUE(host.SectorSelectedGet(SECTOR_MAP_PROG, 0));
  EXPECT_TRUE(host.SectorSelectedGet(SECTOR_MAP_PROG, 1999));
  EXPECT_FALSE(host.SectorSelectedGet(SECTOR_MAP_PROG, 2000));
  EXPECT_FALSE(host.SectorSelectedGet(SECTOR_MAP_PROG, 4095));
  HostWindow hw(0, 1);
  std::vector<Bytes> dut0;
  for (uint32_t p = 0; p < 4; ++p) dut0.push_back(Fetch(s, hw, 0, p).pages[0]);
  EXPECT_EQ(ReadMap(dut0).entries.size(), 4015u);
  Release(s);

  struct Case {
    uint32_t max;
    uint32_t end;
    const char* text;
  };
  const Case cases[] = {
      {500, 4096, nullptr},  // c mod E = 524
      {520, 4096, nullptr},  // c mod E = 504: judged on each socket's list
      {80, 4097, "Special partition end block 4097 lies beyond the device."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text == nullptr ? "accepted" : c.text);
    params.blk_bad_max = c.max;
    host.SettingSet("Special partition end block", c.end);
    ExpectInitialize(247, c.text);
  }
}

// With "BB: max allowed" 520 the map covers c = 3,576 logical blocks and its
// last page has room for 504 - cnt entries: a socket with 504 bad blocks gets
// the map of 3,072 entries, one with 505 fails alone.
TEST_F(MapBlockSkip, TheMapsRoomIsJudgedOnEachSocketsList) {
  params.blk_bad_max = 520;
  std::vector<uint32_t> fits, over;
  for (uint32_t b = 0; b < 504; ++b) fits.push_back(1000 + b);
  for (uint32_t b = 0; b < 505; ++b) over.push_back(2000 + b);
  const BadLists bad = {{3}, over, fits, {}};
  BadBlockMgr* s = Build(247);
  ASSERT_NE(s, nullptr);
  Report(s, bad);
  Mark();
  EXPECT_FALSE(s->BadBlocksReadNotify());
  EXPECT_THAT(Events(), ElementsAre("Block map of SKT3 does not fit in block 0: 505 bad blocks, room for 504"));
  ASSERT_EQ(Reports().size(), 1u);
  EXPECT_EQ(Reports()[0].op, AlgorithmTypes::READ);
  EXPECT_EQ(Reports()[0].mask, 0x2);
  HostWindow hw(0, 1);
  std::array<std::vector<Bytes>, 4> pages;
  for (uint32_t p = 0; p < 64; ++p) {
    const Got g = Fetch(s, hw, 0, p);
    for (unsigned i = 0; i < 4; ++i) pages[i].push_back(g.pages[i]);
  }
  for (unsigned i : {0u, 2u, 3u}) {
    SCOPED_TRACE(i);
    const BlockMap m = ReadMap(pages[i]);
    EXPECT_TRUE(m.restErased);
    ASSERT_EQ(m.entries.size(), 3576u - bad[i].size());
    // Entry k: the k-th good block.
    uint32_t b = 0;
    for (uint32_t k = 0; k < m.entries.size(); ++k, ++b) {
      while (std::find(bad[i].begin(), bad[i].end(), b) != bad[i].end()) ++b;
      ASSERT_EQ(m.entries[k], b) << k;
    }
  }
  EXPECT_EQ(ReadMap(pages[2]).perPage[3], 0u);
  Release(s);
}

const char kMark[] = "RE-MARK BAD BLOCK MECHANISM IS ENABLED!!";

TEST_F(MapBlockSkip, ReMarkBlockInTheLastBlockOfEverySocket) {
  BadBlockMgr* s = Build(238);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->NumBlocksProgGet(), 4017u);
  EXPECT_EQ(s->NumBlocksReadGet(), 4017u);
  EXPECT_EQ(s->NeedBBMStyleErase(), 1);
  EXPECT_TRUE(host.SectorSelectedGet(SECTOR_MAP_PROG, 4016));
  std::vector<uint32_t> fewer;
  for (uint32_t b = 100; b < 179; ++b) fewer.push_back(b);  // 79
  Report(s, {{}, {7, 300}, fewer, {4095}});
  Mark();
  EXPECT_FALSE(s->BadBlocksReadNotify());
  EXPECT_THAT(Events(), ElementsAre("Re-mark block 4095 is bad on Skt1"));
  ASSERT_EQ(Reports().size(), 1u);
  EXPECT_EQ(Reports()[0].mask, 0x8);
  EXPECT_EQ(Translate(s, 4016), (Phys{4095, 4095, 4095, 4095}));
  EXPECT_EQ(Translate(s, 4015), (Phys{4015, 4017, 4094, 4015}));

  HostWindow hw(4016, 1);
  Bytes marker(2112, 0xFF);
  std::memcpy(marker.data(), kMark, sizeof kMark);
  marker[2096] = 0x00;
  for (uint32_t p = 0; p < 64; ++p) {
    SCOPED_TRACE(p);
    const Got g = Fetch(s, hw, 4016, p);
    EXPECT_FALSE(g.fromWindow);
    if (p == 63) {
      EXPECT_EQ(g.mode, BadBlockMgr::DATA_MODE_PER_SOCKET);
      EXPECT_EQ(g.pages[0], Bytes(2112, 0x00));
      Bytes list(2112, 0x00);
      const uint8_t two[] = {0, 0, 0, 7, 0, 0, 0x01, 0x2C};
      std::memcpy(list.data(), two, sizeof two);
      EXPECT_EQ(g.pages[1], list);
      EXPECT_EQ(Bytes(g.pages[2].begin() + 312, g.pages[2].begin() + 320), (Bytes{0, 0, 0, 178, 0, 0, 0, 0}));
      continue;
    }
    EXPECT_EQ(g.mode, BadBlockMgr::DATA_MODE_SHARED);
    const bool markerPage = p == 0 || p == 1 || p == 60 || p == 62;
    EXPECT_EQ(g.pages[0], markerPage ? marker : Bytes(2112, 0xFF));
  }
  EXPECT_TRUE(hw.Untouched());
  // The next device set's list page holds only its own blocks.
  s->NewDevicesNotify();
  board.ActiveMaskSet(0xF);
  Report(s, {{}, {9}});
  EXPECT_FALSE(s->BadBlocksReadNotify());
  const Got again = Fetch(s, hw, 4016, 63);
  EXPECT_EQ(Bytes(again.pages[1].begin(), again.pages[1].begin() + 8), (Bytes{0, 0, 0, 9, 0, 0, 0, 0}));
  Release(s);
}

TEST_F(MapBlockSkip, ReMarkBlockRoomMarkPositionAndImageReach) {
  std::vector<uint32_t> max;
  for (uint32_t b = 100; b < 180; ++b) max.push_back(b);
  BadBlockMgr* s = Build(238);
  ASSERT_NE(s, nullptr);
  Report(s, {max});
  Mark();
  EXPECT_FALSE(s->BadBlocksReadNotify());
  EXPECT_THAT(Events(), ElementsAre("Not enough good blocks on Skt4: 4017 needed, 4016 good"));
  EXPECT_EQ(Translate(s, 4015)[1], 4015u);
  Release(s);

  struct Case {
    int pos;         // "BB: mark position", -1 absent
    uint32_t image;  // the part's image, which the host holds
    int markAt;      // -1: refused
    const char* text;
  };
  const Case cases[] = {
      {-1, 4096, 2096, nullptr},
      {0x0FFFFFFF, 4096, 2096, nullptr},
      {10, 4096, 2068, nullptr},
      {31, 4096, 2110, nullptr},
      {32, 4096, -1, "BB: mark position 32 lies outside the spare area."},
      {-1, 4016, -1, "The image must reach block 4016, which holds the re-mark block."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pos);
    host.SettingErase("BB: mark position");
    if (c.pos >= 0) host.SettingSet("BB: mark position", static_cast<uint32_t>(c.pos));
    // A data file of 16 blocks: the re-mark block lies past it whatever the image.
    host.ImageSourceSet(uint64_t{16} * 64 * 2112,
                        [](uint64_t, uint8_t* dst, uint32_t n) { std::memset(dst, 0xFF, n); });
    params.img_blocks = c.image;
    host.SettingSet("Bad block handling type", 238);
    BadBlockMgr* m = BadBlockMgr::Construct(&params, nullptr);
    ASSERT_NE(m, nullptr);
    if (c.text != nullptr) {
      const sim::HostError e = HostErrorOf([&] { m->Initialize(); });
      EXPECT_EQ(e.code, 553u);
      EXPECT_EQ(e.text, c.text);
      EXPECT_EQ(e.file, "..\\BBMgr_MTK_Android_NAND_6516");
    } else {
      EXPECT_EQ(m->Initialize(), 0);
      m->NewDevicesNotify();
      m->BadBlocksReadNotify();
      HostWindow hw(4016, 1);
      const Bytes page = Fetch(m, hw, 4016, 1).pages[0];
      for (int k = 2048; k < 2112; ++k) EXPECT_EQ(page[static_cast<size_t>(k)], k == c.markAt ? 0x00 : 0xFF) << k;
    }
    m->DeleteObj();
    EXPECT_EQ(host.MemLiveCount(), 0u);
  }
}

}  // namespace
}  // namespace skiptest
