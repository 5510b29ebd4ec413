// Relocation-table schemes at scheme level: the table page decoded by a
// reader of its format, the pool and the rule both ways, the deselection,
// the spare steps of each member and the set-up errors.
#include <algorithm>
#include <cstring>

#include "bbm/Monahans_BCH.h"
#include "bbm/codec/Compute256.h"
#include "bbm/codec/HammingEcc6Byte.h"
#include "skip_fixture.h"

namespace skiptest {
namespace {

using ::testing::ElementsAre;
using Bytes = std::vector<uint8_t>;

// Reader of the relocation table (8-bit bus): "NR", count, then pairs of
// 16-bit little-endian (bad, replacement).
struct RelocTable {
  bool signatureOk = false;
  std::vector<std::pair<uint32_t, uint32_t>> entries;
};
RelocTable ReadReloc(const Bytes& p) {
  RelocTable t;
  t.signatureOk = p.size() == 2112 && p[0] == 0x4E && p[1] == 0x52;
  if (!t.signatureOk) return t;
  const uint32_t count = std::min<uint32_t>(static_cast<uint32_t>(p[2] | p[3] << 8), (2048 - 4) / 4);
  for (uint32_t j = 0; j < count; ++j) {
    t.entries.push_back({static_cast<uint32_t>(p[4 + 4 * j] | p[5 + 4 * j] << 8),
                         static_cast<uint32_t>(p[6 + 4 * j] | p[7 + 4 * j] << 8)});
  }
  return t;
}
using Pairs = std::vector<std::pair<uint32_t, uint32_t>>;

class RelocSkip : public SkipRig {
 protected:
  RelocSkip() {
    host.SettingSet("MON: Number of Reserved blocks", 16);
    for (size_t k = 0; k < image.size(); ++k) image[k] = static_cast<uint8_t>(k * 13 + 7);
  }
  // Page 63 of block 0 for each socket (per-socket mode); empty for a
  // socket handed no page.
  std::array<Bytes, 4> TablePages(BadBlockMgr* s) {
    ImagePageInfo w = Window(image);
    BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_SHARED;
    uint8_t* ptr[4] = {};
    s->PageDataGet(0, 63, mode, ptr, w);
    EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_PER_SOCKET);
    std::array<Bytes, 4> out;
    for (unsigned i = 0; i < 4; ++i) {
      if (ptr[i] != nullptr) out[i].assign(ptr[i], ptr[i] + 2112);
    }
    return out;
  }
  const uint8_t* ImagePage(uint32_t page) const { return image.data() + size_t{page} * 2112; }
  Bytes image = Bytes(size_t{64} * 2112);
};

TEST_F(RelocSkip, TableOfEachSocketsReplacementsInTheLastPageOfBlockZero) {
  BadBlockMgr* s = Scanned(108, {{}, {10, 20}, {10, 20, 4095}, {}});
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->NumBlocksProgGet(), 4080u);
  EXPECT_EQ(s->NumBlocksReadGet(), 4080u);
  const std::array<Bytes, 4> pages = TablePages(s);
  const Pairs want[4] = {{}, {{10, 4095}, {20, 4094}}, {{10, 4094}, {20, 4093}, {4095, 0xFFFF}}, {}};
  for (unsigned i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const RelocTable t = ReadReloc(pages[i]);
    EXPECT_TRUE(t.signatureOk);
    EXPECT_EQ(t.entries, want[i]);
    const uint32_t end = 4 + 4 * static_cast<uint32_t>(want[i].size());
    for (uint32_t k = end; k < 68; ++k) ASSERT_EQ(pages[i][k], 0xFF) << k;
    // Behind the table, main and spare: the image's page ("Spare area" off).
    EXPECT_TRUE(std::equal(pages[i].begin() + 68, pages[i].end(), ImagePage(63) + 68));
  }
  EXPECT_EQ(Bytes(pages[0].begin(), pages[0].begin() + 5), (Bytes{0x4E, 0x52, 0x00, 0x00, 0xFF}));
  EXPECT_EQ(Translate(s, 10), (Phys{10, 4095, 4094, 10}));
  EXPECT_EQ(Translate(s, 20), (Phys{20, 4094, 4093, 20}));
  EXPECT_EQ(Translate(s, 11), (Phys{11, 11, 11, 11}));
  // The pool and the blocks above N - R are not programmed.
  EXPECT_TRUE(host.SectorSelectedGet(SECTOR_MAP_PROG, 4079));
  EXPECT_FALSE(host.SectorSelectedGet(SECTOR_MAP_PROG, 4080));
  EXPECT_FALSE(host.SectorSelectedGet(SECTOR_MAP_PROG, 4095));
  // Other pages of block 0 are the image's, as are all other blocks.
  const auto [mode, at] = Pages(s, image, 0, 62);
  EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_SHARED);
  EXPECT_EQ(at[1], At(0, 62));
  EXPECT_EQ(ReadPage(s, image, 0, 63), At(0, 63));
  Release(s);
}

TEST_F(RelocSkip, PoolLimitAndAPoolBelowTheTop) {
  std::vector<uint32_t> sixteen, seventeen;
  for (uint32_t b = 100; b < 116; ++b) sixteen.push_back(b);
  seventeen = sixteen;
  seventeen.push_back(200);
  BadBlockMgr* s = Build(108);
  ASSERT_NE(s, nullptr);
  Report(s, {sixteen, seventeen});
  Mark();
  EXPECT_FALSE(s->BadBlocksReadNotify());
  EXPECT_THAT(Events(), ElementsAre("Found too many bad blocks: 17, on DUT3, max allowed is 16 \n"));
  ASSERT_EQ(Reports().size(), 1u);
  EXPECT_EQ(Reports()[0].mask, 0x2);
  const std::array<Bytes, 4> pages = TablePages(s);
  EXPECT_EQ(ReadReloc(pages[0]).entries.size(), 16u);
  EXPECT_EQ(ReadReloc(pages[0]).entries.back(), (std::pair<uint32_t, uint32_t>{115, 4080}));
  // The failed socket gets no block and no page, its table page included.
  EXPECT_TRUE(pages[1].empty());
  EXPECT_EQ(Translate(s, 50), (Phys{50, BadBlockMgr::kNoBlock, 50, 50}));
  const auto [mode, at] = Pages(s, image, 0, 5);
  EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_PER_SOCKET);
  EXPECT_EQ(at, (std::array<long, 4>{At(0, 5), -1, At(0, 5), At(0, 5)}));
  Release(s);

  // "MON: Next Block of Reserved Area" 2,000: the pool is 1,984 .. 1,999;
  // listed blocks from 1,984 on get 0xFFFF, and 3,000 above the pool, whose
  // image block is erased here, gets no block.
  host.SettingSet("MON: Next Block of Reserved Area", 2000);
  BadBlockMgr* p = Scanned(108, {{10, 1990, 3000}});
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(ReadReloc(TablePages(p)[0]).entries, (Pairs{{10, 1999}, {1990, 0xFFFF}, {3000, 0xFFFF}}));
  EXPECT_EQ(Translate(p, 3000)[0], BadBlockMgr::kNoBlock);
  EXPECT_EQ(Translate(p, 10)[0], 1999u);
  EXPECT_TRUE(host.SectorSelectedGet(SECTOR_MAP_PROG, 1983));
  for (uint32_t b : {1984u, 1999u, 4080u}) EXPECT_FALSE(host.SectorSelectedGet(SECTOR_MAP_PROG, b)) << b;
  EXPECT_TRUE(host.SectorSelectedGet(SECTOR_MAP_PROG, 2000));
  Release(p);
}

// A whole-part host image, erased but for one byte in each block of `data`.
void ImageWithDataIn(sim::SimHost& host, std::vector<uint32_t> data) {
  host.ImageSourceSet(uint64_t{4096} * 64 * 2112, [data](uint64_t offset, uint8_t* dst, uint32_t n) {
    std::memset(dst, 0xFF, n);
    for (uint32_t b : data) {
      const uint64_t at = uint64_t{b} * 64 * 2112 + 700;  // a main byte of page 0
      if (at >= offset && at < offset + n) dst[at - offset] = 0x5A;
    }
  });
}

TEST_F(RelocSkip, ImageDataWhereTheTableNamesNoBlockIsNeverDropped) {
  // A programmed bad block above a pool below the top: the table gives it
  // 0xFFFF, so a socket where the image holds data there fails alone.
  host.SettingSet("MON: Next Block of Reserved Area", 2000);
  ImageWithDataIn(host, {0, 3000});
  BadBlockMgr* s = Build(108);
  ASSERT_NE(s, nullptr);
  Report(s, {{10}, {10, 3000}, {10, 3001}});
  Mark();
  EXPECT_FALSE(s->BadBlocksReadNotify());
  EXPECT_THAT(Events(), ElementsAre("Bad block 3000 on DUT3 holds image data above the reserved pool \n"));
  ASSERT_EQ(Reports().size(), 1u);
  EXPECT_EQ(Reports()[0].mask, 0x2);
  const std::array<Bytes, 4> pages = TablePages(s);
  EXPECT_TRUE(pages[1].empty());
  EXPECT_EQ(ReadReloc(pages[2]).entries, (Pairs{{10, 1999}, {3001, 0xFFFF}}));
  EXPECT_EQ(Translate(s, 3000), (Phys{3000, BadBlockMgr::kNoBlock, 3000, 3000}));
  EXPECT_EQ(Translate(s, 3001), (Phys{3001, BadBlockMgr::kNoBlock, BadBlockMgr::kNoBlock, 3001}));
  Release(s);

  // Image data in the pool or in the top blocks refuses the job, naming the
  // first such block; erased pool blocks are fine.
  struct Case {
    uint32_t id;
    std::vector<std::pair<const char*, uint32_t>> settings;
    std::vector<uint32_t> data;
    const char* text;
  };
  const Case cases[] = {
      {108, {{"MON: Next Block of Reserved Area", 2000}}, {0, 1983, 2000, 4079}, nullptr},
      {108,
       {{"MON: Next Block of Reserved Area", 2000}},
       {1990, 1985},
       "Image data in block 1985, which is kept for the reserved pool (blocks 1984-1999)"},
      {108, {}, {4090}, "Image data in block 4090, which is kept for the reserved pool (blocks 4080-4095)"},
      {108,
       {{"MON: Next Block of Reserved Area", 2000}},
       {4081},
       "Image data in block 4081, which is kept for the reserved blocks (blocks 4080-4095)"},
      {225,
       {{"RBA area: Number of blocks", 16}, {"RBA area: Start block", 100}},
       {115},
       "Image data in block 115, which is kept for the reserved pool (blocks 100-115)"},
      {225, {{"RBA area: Number of blocks", 16}, {"RBA area: Start block", 100}}, {99, 116}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text == nullptr ? "accepted" : c.text);
    for (const char* k : {"MON: Next Block of Reserved Area", "RBA area: Number of blocks", "RBA area: Start block"})
      host.SettingErase(k);
    for (const auto& [k, v] : c.settings) host.SettingSet(k, v);
    ImageWithDataIn(host, c.data);
    ExpectInitialize(c.id, c.text, 553, "..\\KeptBlocks");
  }
}

TEST_F(RelocSkip, SetUpErrors) {
  struct Case {
    uint32_t id;
    std::vector<std::pair<const char*, int>> settings;  // -1: erased
    uint32_t spare;
    const char* text;  // nullptr: accepted
  };
  // The relocation core raises its checks, the kept-block check its own.
  const auto fileOf = [](const char* text) {
    return std::string(text).rfind("The reserved pool", 0) == 0 ? "..\\KeptBlocks" : "..\\RelocationScheme";
  };
  const char* const kR = "MON: Number of Reserved blocks";
  const char* const kP = "MON: Next Block of Reserved Area";
  const Case cases[] = {
      {108, {{kR, 510}}, 64, nullptr},
      {108, {{kR, 511}}, 64, "No Enough space for the BB table\n"},
      {108, {{kR, 4097}}, 64, "the value of 'MON: Number of Reserved blocks' is over range!"},
      {108, {{kR, -1}}, 64, "Missed Special Feature 'MON: Number of Reserved blocks'"},
      {108, {{kR, 16}}, 128, "Only Large page devices supportted by this BBM now"},
      {108, {{kR, 16}, {kP, 17}}, 64, nullptr},
      {108,
       {{kR, 16}, {kP, 16}},
       64,
       "The reserved pool (blocks 0-15) would take block 0, which holds the relocation table"},
      {108, {{kR, 16}, {kP, 15}}, 64, "the value of 'MON: Next Block of Reserved Area' is over range!"},
      {108, {{kR, 16}, {kP, 4097}}, 64, "the value of 'MON: Next Block of Reserved Area' is over range!"},
      {225, {{"RBA area: Number of blocks", -1}}, 64, "Missed Special Feature 'RBA area: Number of blocks'"},
      {225, {{"RBA area: Number of blocks", 600}}, 64, "No Enough space for the BB table\n"},
      {225,
       {{"RBA area: Number of blocks", 16}, {"RBA area: Start block", 4096}},
       64,
       "the value of 'RBA area: Start block' is over range!"},
      {225,
       {{"RBA area: Number of blocks", 16}, {"RBA area: Start block", 0}},
       64,
       "The reserved pool (blocks 0-15) would take block 0, which holds the relocation table"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text == nullptr ? "accepted" : c.text);
    for (const char* k : {kR, kP, "RBA area: Number of blocks", "RBA area: Start block"}) host.SettingErase(k);
    for (const auto& [k, v] : c.settings) {
      if (v >= 0) host.SettingSet(k, static_cast<uint32_t>(v));
    }
    params.spare_size = c.spare;
    ExpectInitialize(c.id, c.text, 553, c.text != nullptr ? fileOf(c.text) : nullptr);
  }
}

TEST_F(RelocSkip, ForceFillLeavesTheFrontPagesOut) {
  for (const auto& [value, filled] : {std::pair<uint32_t, bool>{1, true}, {2, false}}) {
    SCOPED_TRACE(value);
    host.SettingSet("MON: Force filling FF to reserved bad block tables", value);
    BadBlockMgr* s = Scanned(108, {});
    ASSERT_NE(s, nullptr);
    for (uint32_t page : {39u, 40u, 62u}) {
      const auto [mode, at] = Pages(s, image, 0, page);
      EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_SHARED);
      EXPECT_EQ(at[0], filled && page >= 40 ? -1 : At(0, page)) << page;
    }
    Release(s);
  }
}

// The spare bytes of socket 1's table page (bad 10 and 20) after each
// member's step, from the page's own main area.
TEST_F(RelocSkip, SpareStepsOfTheMembers) {
  host.SettingSet("Spare area", 1);
  host.SettingSet("RBA area: Number of blocks", 16);
  for (uint32_t id : {108u, 201u, 230u, 233u, 248u, 286u, 225u}) {
    SCOPED_TRACE(id);
    BadBlockMgr* s = Scanned(id, {{}, {10, 20}});
    ASSERT_NE(s, nullptr);
    const Bytes page = TablePages(s)[1];
    EXPECT_TRUE(ReadReloc(page).signatureOk);
    Bytes want(ImagePage(63), ImagePage(63) + 2112);  // the image's spare
    std::memcpy(want.data(), page.data(), 2048);
    for (uint32_t k = 0; k < 4; ++k) {
      uint8_t ecc[6];
      if (id == 108 || id == 233 || id == 286) {
        ECC_Monahans_6BYTE(page.data() + 512 * k, ecc, 1);
        std::memcpy(want.data() + 2048 + 40 + 6 * k, ecc, 6);
      } else if (id == 201) {
        codec::ECC_Monahans_2_3BByte(page.data() + 512 * k, ecc);
        std::memcpy(want.data() + 2048 + 40 + 6 * k, ecc, 6);
      } else if (id == 230) {
        std::memset(want.data() + 2048 + 8 + 16 * k, 0xFF, 8);
      }
    }
    if (id == 248 || id == 225) {
      uint8_t code[30];
      CalBootRomEcc(page.data(), code);
      for (uint32_t m = 0; m < 30; ++m) want[2048 + 32 + m] = code[29 - m];
    }
    EXPECT_EQ(page, want);
    Release(s);
  }
  // "Spare area" 0: the image's spare unchanged; the boot ROM scheme still codes.
  host.SettingSet("Spare area", 0);
  for (uint32_t id : {108u, 201u, 230u, 248u, 286u}) {
    BadBlockMgr* s = Scanned(id, {});
    ASSERT_NE(s, nullptr);
    const Bytes page = TablePages(s)[0];
    EXPECT_TRUE(std::equal(page.begin() + 2048, page.end(), ImagePage(63) + 2048)) << id;
    Release(s);
  }
  BadBlockMgr* b = Scanned(225, {});
  ASSERT_NE(b, nullptr);
  const Bytes page = TablePages(b)[0];
  uint8_t code[30];
  CalBootRomEcc(page.data(), code);
  for (uint32_t m = 0; m < 30; ++m) EXPECT_EQ(page[2048 + 32 + m], code[29 - m]) << m;
  Release(b);
}

TEST_F(RelocSkip, OnChipEccStatesAndTheRequiredBlock) {
  BadBlockMgr* s = Build(230);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->QueryExpOnChipECCState(0), 15);
  EXPECT_EQ(s->QueryExpOnChipECCState(100), 15);
  Release(s);
  struct Case {
    int count;                // "OMAP ECC Block Cnt", -1 absent
    std::vector<int> states;  // blocks 0 .. 3
  };
  const Case cases[] = {{-1, {0, 15, 15, 15}}, {0, {15, 15, 15, 15}}, {3, {0, 0, 0, 15}}, {-2, {15, 15, 15, 15}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    host.SettingErase("OMAP ECC Block Cnt");
    if (c.count >= 0) host.SettingSet("OMAP ECC Block Cnt", static_cast<uint32_t>(c.count));
    if (c.count == -2) host.SettingSet("OMAP ECC Block Cnt", 0x80000000u);  // negative as signed
    BadBlockMgr* v = Build(233);
    ASSERT_NE(v, nullptr);
    for (int b = 0; b < 4; ++b) EXPECT_EQ(v->QueryExpOnChipECCState(b), c.states[static_cast<size_t>(b)]) << b;
    Release(v);
  }

  BadBlockMgr* r = Build(286);
  ASSERT_NE(r, nullptr);
  Report(r, {{}, {}, {7, 4015}});
  Mark();
  EXPECT_FALSE(r->BadBlocksReadNotify());
  EXPECT_THAT(Events(), ElementsAre("Block 4015 is bad on Skt2 \n"));
  EXPECT_EQ(ReadReloc(TablePages(r)[2]).entries, (Pairs{{7, 4095}, {4015, 4094}}));
  Release(r);
}

TEST_F(RelocSkip, BootRomAreaBothWays) {
  struct Case {
    std::vector<std::pair<const char*, uint32_t>> settings;
    std::vector<uint32_t> bad;
    Pairs entries;  // empty: the socket fails
  };
  const char* const kN = "RBA area: Number of blocks";
  const char* const kS = "RBA area: Start block";
  const char* const kD = "Reserved block direction";
  const Case cases[] = {
      {{{kN, 16}}, {10, 20}, {{10, 4095}, {20, 4094}}},
      {{{kN, 16}, {kD, 1}}, {10, 20, 4095}, {{10, 4094}, {20, 4093}, {4095, 0xFFFF}}},
      // Up from the default start N - 2N/100 = 4,015, stepping over a bad one.
      {{{kN, 16}, {kD, 0}}, {10, 20, 4016}, {{10, 4015}, {20, 4017}, {4016, 0xFFFF}}},
      {{{kN, 16}, {kD, 2}}, {10, 20}, {{10, 4015}, {20, 4016}}},
      // From the area's lower end on (100 = end 116 - 16) the table names no replacement.
      {{{kN, 16}, {kS, 100}}, {10, 105, 200}, {{10, 115}, {105, 0xFFFF}, {200, 0xFFFF}}},
      {{{kN, 16}, {kS, 100}, {kD, 0}}, {10, 99, 116}, {{10, 100}, {99, 101}, {116, 0xFFFF}}},
      {{{kN, 16}, {kS, 4090}}, {10}, {{10, 4095}}},
      // Up from 4,090 the area ends at the device's end: six blocks.
      {{{kN, 16}, {kS, 4090}, {kD, 0}},
       {1, 2, 3, 4, 5, 6},
       {{1, 4090}, {2, 4091}, {3, 4092}, {4, 4093}, {5, 4094}, {6, 4095}}},
      {{{kN, 16}, {kS, 4090}, {kD, 0}}, {1, 2, 3, 4, 5, 6, 7}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bad.size());
    for (const char* k : {kN, kS, kD}) host.SettingErase(k);
    for (const auto& [k, v] : c.settings) host.SettingSet(k, v);
    BadBlockMgr* s = Scanned(225, {c.bad});
    ASSERT_NE(s, nullptr);
    const RelocTable t = ReadReloc(TablePages(s)[0]);
    if (c.entries.empty()) {
      EXPECT_TRUE(TablePages(s)[0].empty());
      EXPECT_EQ(board.ActiveMask() & 1u, 0u);
    } else {
      EXPECT_EQ(t.entries, c.entries);
    }
    Release(s);
  }
  // The area is deselected with the top blocks.
  host.SettingSet(kS, 100);
  BadBlockMgr* a = Build(225);
  ASSERT_NE(a, nullptr);
  for (uint32_t b : {99u, 116u, 4079u}) EXPECT_TRUE(host.SectorSelectedGet(SECTOR_MAP_PROG, b)) << b;
  for (uint32_t b : {100u, 115u, 4080u}) EXPECT_FALSE(host.SectorSelectedGet(SECTOR_MAP_PROG, b)) << b;
  Release(a);
}

}  // namespace
}  // namespace skiptest
