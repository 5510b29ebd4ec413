// MediaTek V310 scheme 232 on the contract driver: the IM file's maps per
// socket, the control pages and sector codes decoded by readers written from
// the page and code descriptions, the re-mark indicator and read-back, and
// hostile IM files.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "AlgorithmTypes.h"
#include "tests/ffs/mtk_v310_fixture.h"
#include "tests/ffs/mtk_v310_reader.h"
#include "tests/support/SchemeDriver.h"
#include "tests/support/host_error.h"

namespace {

using namespace v310test;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;
using testsupport::HostErrorOf;
using testsupport::SchemeDriver;

using BadSets = std::vector<std::set<uint32_t>>;

const Bch4Reference& Bch() {
  static const Bch4Reference r;
  return r;
}

// One job of the scheme on the contract driver, over the fixture's image.
struct Job {
  SchemeDriver d;
  V310Image im;
  bool wide;
  std::map<uint32_t, Bytes> cache;

  explicit Job(const V310Layout& l, const BadSets& bad = {{}, {}, {}, {}})
      : d(V310Geometry(l.wide)), im(l), wide(l.wide) {
    im.Load(d);
    for (uint32_t i = 0; i < bad.size(); ++i)
      for (uint32_t b : bad[i]) d.FactoryBad(i, b);
  }
  uint32_t X(uint32_t log, uint32_t dut) const {
    uint32_t p[4];
    d.Scheme()->BlockNumTranslate(log, p);
    return p[dut];
  }
  const Bytes& Block(uint32_t blk) {
    auto it = cache.find(blk);
    if (it == cache.end()) it = cache.emplace(blk, d.ImageBlock(blk)).first;
    return it->second;
  }
  // Image form, stored byte order.
  Bytes ImageRaw(uint32_t blk, uint32_t page) {
    const Bytes& b = Block(blk);
    return Bytes(b.begin() + page * kPageBytes, b.begin() + (page + 1) * kPageBytes);
  }
  // Image form, 8-bit order: the image's page and the page DUT `dut` holds.
  Bytes Img(uint32_t blk, uint32_t page) { return Logical(ImageRaw(blk, page), wide); }
  Bytes Got(uint32_t dut, uint32_t log, uint32_t page) const {
    return Logical(FromSectors(d.Page(dut, X(log, dut), page), kMain), wide);
  }
  Bytes Stored(uint32_t dut, uint32_t log, uint32_t page) const { return d.Page(dut, X(log, dut), page); }
};

using PageSet = std::set<std::pair<uint32_t, uint32_t>>;  // logical block, page

// Every programmed page of DUT `dut` but the indicator block: the image page
// in sector form, or (the pages in `generated`) a page of its own whose every
// sector carries its code.
void CheckPages(Job& j, uint32_t dut, const PageSet& generated) {
  for (uint32_t log = 1; log < 4016; ++log) {
    if (j.X(log, dut) == kNo) continue;
    for (uint32_t p = 0; p < kPages; ++p) {
      const Bytes stored = j.d.Page(dut, j.X(log, dut), p);
      const Bytes form = FromSectors(stored, kMain);
      if (generated.count({log, p})) {
        EXPECT_TRUE(SectorsCoded(Bch(), stored, j.wide)) << log << ":" << p;
        EXPECT_NE(form, j.ImageRaw(log, p)) << log << ":" << p;
      } else {
        ASSERT_EQ(form, j.ImageRaw(log, p)) << "DUT" << dut << " " << log << ":" << p;
      }
    }
  }
}

// Word offsets (multiples of 4) of the main bytes in which a generated page
// differs from the image page; false in `spareKept` when a spare byte outside
// the code (spare bytes 16k + 8 .. 16k + 13 and the low half of 16k + 14)
// differs.
std::set<uint32_t> ChangedWords(const Bytes& img, const Bytes& got, bool* spareKept = nullptr) {
  std::set<uint32_t> w;
  for (uint32_t k = 0; k < kMain; ++k)
    if (img[k] != got[k]) w.insert(k & ~3u);
  bool kept = true;
  for (uint32_t k = 0; k < kPageBytes - kMain; ++k) {
    const uint32_t in = k % 16;
    const uint8_t mask = in >= 8 && in <= 13 ? 0x00 : in == 14 ? 0xF0 : 0xFF;
    kept = kept && ((img[kMain + k] ^ got[kMain + k]) & mask) == 0;
  }
  if (spareKept != nullptr) *spareKept = kept;
  return w;
}

// Main bytes [from, from + n) of image block 0, in 8-bit order.
Bytes HeaderMain(const testsupport::SchemeDriver& d, uint64_t from, uint32_t n, bool wide) {
  const Bytes b = d.ImageBlock(0);
  Bytes out;
  for (uint64_t k = from; k < from + n; ++k) {
    const uint64_t m = wide ? k ^ 1u : k;
    out.push_back(b[m / kMain * kPageBytes + m % kMain]);
  }
  return out;
}

TEST(MtkV310Fixture, BuildsTheImFile) {
  for (bool wide : {false, true}) {
    SCOPED_TRACE(wide);
    testsupport::SchemeDriver d(V310Geometry(wide));
    const V310Image im(V310Layout::Default(wide));
    im.Load(d);
    const Bytes h = HeaderMain(d, 0, 48, wide);
    EXPECT_EQ(h[0] | h[1] << 8, 2048);
    EXPECT_EQ(h[2] | h[3] << 8, 128);
    EXPECT_EQ(h[8], wide ? 16 : 8);
    EXPECT_EQ(h[44] | h[45] << 8, 6);
    EXPECT_EQ(h[46] | h[47] << 8, 3);
    // The control info runs over page 1's main end into page 2's main.
    const Bytes ctrl = HeaderMain(d, kMain + 1800, 4 + 78 * 4, wide);
    EXPECT_EQ(Le32(&ctrl[0]), 78u);
    EXPECT_EQ(Le32(&ctrl[4 + 4 * 77]), 79u);
    EXPECT_EQ(Le32(&HeaderMain(d, 512 + 16 * 5, 16, wide)[8]), 0x04u);
    EXPECT_NE(d.ImageBlock(43), d.ImageBlock(44));  // data blocks tell apart
  }
}

// The reference code itself against the worked examples and the generator.
TEST(MtkV310, Bch4ReferenceVectors) {
  Bytes s(528, 0x00);
  EXPECT_EQ(Bch().Parity(s.data()), (std::array<uint8_t, 7>{0, 0, 0, 0, 0, 0, 0}));
  s[0] = 'a';
  s[1] = 'b';
  s[2] = 'c';
  EXPECT_EQ(Bch().Parity(s.data()), (std::array<uint8_t, 7>{0x10, 0x6B, 0xC2, 0x51, 0x6A, 0x0D, 0x6}));
  std::fill(s.begin(), s.begin() + 520, 0xFF);
  EXPECT_EQ(Bch().Parity(s.data()), (std::array<uint8_t, 7>{0x26, 0x20, 0x98, 0x1B, 0x87, 0x6E, 0xC}));
  // Bit 7 of byte 519 alone: x^52 mod g, the coefficients of g below x^52.
  std::fill(s.begin(), s.end(), 0x00);
  s[519] = 0x80;
  const auto p = Bch().Parity(s.data());
  const uint64_t g = Bch().Generator();
  EXPECT_EQ(g >> 52, 1u);
  for (uint32_t q = 0; q < 52; ++q) EXPECT_EQ(p[q / 8] >> (q % 8) & 1u, g >> (51 - q) & 1u) << q;
}

// ---- the default image on four sockets ----

struct Expected {
  std::map<uint32_t, uint32_t> map;  // logical -> physical; every other block kNo
  std::array<uint32_t, 6> brlyt;     // region start, end, entry 1 start, end, entry 2 start, end
  std::array<uint32_t, 3> list;      // last boot, CBR, CBR last
  std::array<uint32_t, 4> listPages;
  std::array<uint32_t, 6> extents;  // images 1 and 3
  std::array<uint32_t, 4> ub;       // U start, last; B start, last
  std::vector<uint32_t> entries1, entries3;
};

Expected Baseline() {
  Expected e;
  e.map = {{0, 4095},  {1, 0},     {2, 1},     {4, 4},     {5, 5},     {7, 7},     {10, 11},   {11, 12},   {12, 13},
           {13, 14},   {16, 17},   {17, 18},   {18, 19},   {20, 22},   {21, 23},   {22, 27},   {23, 24},   {24, 25},
           {25, 26},   {30, 30},   {31, 31},   {41, 1018}, {42, 1016}, {43, 1000}, {44, 1001}, {45, 1002}, {46, 1003},
           {47, 1004}, {48, 1005}, {51, 1109}, {52, 1100}, {53, 1101}, {54, 1102}, {55, 1103}};
  e.brlyt = {256, 576, 256, 448, 448, 576};
  e.list = {8, 9, 14};
  e.listPages = {960, 1279, 1408, 1791};
  e.extents = {15, 17, 19, 22, 25, 27};
  e.ub = {20, 21, 28, 29};
  e.entries1 = {16, 17, kNo};
  e.entries3 = {22, 23, 24, kNo};
  return e;
}

// DUT 0: the top block and physical 4 (boot entry 1's first) bad, so every
// area after boot entry 0 moves up one position. DUT 1: physical 1 (boot
// entry 0) and 12 (the CBR's second position, replaced from the fifth). DUT 2:
// an FS home (1003, group 1) and the top group-0 entry (1018). DUT 3:
// physical 5 and 26 (inside the 0x40 image).
const BadSets kBad = {{4095, 4}, {1, 12}, {1003, 1018}, {5, 26}};

std::vector<Expected> PerSocket() {
  std::vector<Expected> e(4, Baseline());
  for (auto [l, p] : std::map<uint32_t, uint32_t>{{0, 4094},
                                                  {4, 5},
                                                  {5, 6},
                                                  {7, 10},
                                                  {10, 12},
                                                  {11, 13},
                                                  {12, 14},
                                                  {13, 15},
                                                  {16, 18},
                                                  {17, 19},
                                                  {18, 20},
                                                  {20, 23},
                                                  {21, 24},
                                                  {22, 28},
                                                  {23, 25},
                                                  {24, 26},
                                                  {25, 27},
                                                  {30, 31},
                                                  {31, 32}})
    e[0].map[l] = p;
  e[0].brlyt = {320, 640, 320, 512, 512, 640};
  e[0].list = {9, 10, 15};
  e[0].listPages = {1024, 1343, 1472, 1855};
  e[0].extents = {16, 18, 20, 23, 26, 28};
  e[0].ub = {21, 22, 29, 30};
  e[0].entries1 = {17, 18, kNo};
  e[0].entries3 = {23, 24, 25, kNo};
  e[1].map[2] = 2;
  e[1].map[11] = 15;
  e[2].map[46] = 1007;
  e[2].map[41] = 1016;
  e[2].map[42] = 1014;
  e[3].map[5] = 6;
  for (auto [l, p] : std::map<uint32_t, uint32_t>{{22, 28}, {23, 24}, {24, 25}, {25, 27}}) e[3].map[l] = p;
  e[3].extents = {15, 17, 19, 22, 26, 27};
  e[3].entries3 = {22, 23, 25, kNo};
  return e;
}

TEST(MtkV310, DefaultImageOnFourSockets) {
  for (bool wide : {false, true}) {
    SCOPED_TRACE(wide ? "x16" : "x8");
    Job j(V310Layout::Default(wide), kBad);
    SchemeDriver& d = j.d;
    d.Start(kId);
    EXPECT_EQ(d.Scheme()->NumBlocksProgGet(), 4016u);
    EXPECT_EQ(d.Scheme()->NumBlocksReadGet(), 4016u);
    ASSERT_TRUE(d.DeviceSet());
    d.Program();
    EXPECT_TRUE(d.Verify().empty());
    const std::vector<Expected> want = PerSocket();
    for (uint32_t i = 0; i < 4; ++i) {
      SCOPED_TRACE(i);
      const Expected& e = want[i];
      for (uint32_t log = 0; log < 4016; ++log) {
        auto it = e.map.find(log);
        ASSERT_EQ(j.X(log, i), it == e.map.end() ? kNo : it->second) << "logical " << log;
      }
      PageSet gen = {{1, 1}, {10, 0}, {10, 2}, {10, 3}, {16, 0}, {22, 0}};
      if (i == 2) {
        for (uint32_t p = 0; p < kPages; ++p) gen.insert({41, p});
        gen.insert({42, 0});
      }
      CheckPages(j, i, gen);

      // Indicator: default text and BI, no code.
      EXPECT_EQ(d.Page(i, j.X(0, i), 0), IndicatorPage0("REMARKED BLOCK", 0x1234, kPageBytes, wide));
      for (uint32_t p = 1; p < kPages; ++p) EXPECT_EQ(d.Page(i, j.X(0, i), p), Bytes(kPageBytes, 0xFF)) << p;

      bool kept = false;
      // BRLYT: region start and end, entries 1 and 2; nothing else.
      const Bytes brlyt = j.Got(i, 1, 1);
      EXPECT_EQ(ChangedWords(j.Img(1, 1), brlyt, &kept), (std::set<uint32_t>{12, 16, 28, 32, 48, 52}));
      EXPECT_TRUE(kept);
      const Brlyt b = ReadBrlyt(brlyt, 3);
      EXPECT_EQ((std::array<uint32_t, 6>{b.regionStart, b.regionEnd, b.entries[0][0], b.entries[0][1], b.entries[1][0],
                                         b.entries[1][1]}),
                e.brlyt);
      // CBR page: the first position after the boot areas.
      const Bytes cbr = j.Got(i, 10, 0);
      EXPECT_EQ(ChangedWords(j.Img(10, 0), cbr, &kept), std::set<uint32_t>{64});
      EXPECT_TRUE(kept);
      EXPECT_EQ(ReadCbr(cbr), e.list[1]);
      // List page: images 1 and 3 only (2 is the U-Image, 4 the B-Image).
      const Bytes list = j.Got(i, 10, 2);
      EXPECT_EQ(ChangedWords(j.Img(10, 2), list, &kept), (std::set<uint32_t>{20, 24, 28, 52, 56, 84, 88}));
      EXPECT_TRUE(kept);
      const ListPage l = ReadList(list, 4);
      EXPECT_EQ((std::array<uint32_t, 3>{l.lastBoot, l.cbr, l.cbrLast}), e.list);
      EXPECT_EQ((std::array<uint32_t, 4>{l.images[0][0], l.images[0][1], l.images[2][0], l.images[2][1]}), e.listPages);
      // Space page: extents of 1 and 3 at 8 and 32, U and B fields, the sum.
      const Bytes space = j.Got(i, 10, 3), spaceImg = j.Img(10, 3);
      const SpacePage s = ReadSpace(space);
      EXPECT_EQ((std::array<uint32_t, 6>{s.extents[0][0], s.extents[0][1], s.extents[0][2], s.extents[2][0],
                                         s.extents[2][1], s.extents[2][2]}),
                e.extents);
      EXPECT_EQ((std::array<uint32_t, 4>{s.uStart, s.uLast, s.bStart, s.bLast}), e.ub);
      EXPECT_TRUE(s.sumOk);
      EXPECT_EQ(ChangedWords(spaceImg, space, &kept),
                (std::set<uint32_t>{8, 12, 16, 32, 36, 40, 128, 132, 136, 140, 268}));
      EXPECT_TRUE(kept);
      // Mapping-table pages of images 1 (0x01) and 3 (0x40): entries, then
      // image data.
      const Bytes t1 = j.Got(i, 16, 0), t3 = j.Got(i, 22, 0);
      EXPECT_EQ(ReadEntries(t1, 3), e.entries1);
      EXPECT_EQ(ReadEntries(t3, 4), e.entries3);
      EXPECT_EQ(ChangedWords(j.Img(16, 0), t1), (std::set<uint32_t>{0, 4, 8}));
      EXPECT_EQ(ChangedWords(j.Img(22, 0), t3), (std::set<uint32_t>{0, 4, 8, 12}));
    }
    // DUT 2's replacement of data block 3 (group 1) by entry 7: the table
    // holds 7 / 2 at byte 6 and 3 + 1 at T - 16 + 2 over the second table
    // block.
    std::vector<Bytes> pages;
    for (uint32_t p = 0; p < kPages; ++p) pages.push_back(j.Got(2, 41, p));
    pages.push_back(j.Got(2, 42, 0));
    const Fmd5Table t{pages, kMain, kD + 100};
    EXPECT_EQ(t.Entry(3), 3u);
    EXPECT_EQ(t.Group(1), 4u);
    for (uint32_t p = 0; p <= kPages; ++p) {
      const std::set<uint32_t> words = p == 0        ? std::set<uint32_t>{4}
                                       : p == kPages ? std::set<uint32_t>{84}
                                                     : std::set<uint32_t>{};
      bool kept = false;
      EXPECT_EQ(ChangedWords(j.Img(41 + p / kPages, p % kPages), pages[p], &kept), words) << p;
      EXPECT_TRUE(kept);
    }
  }
}

// A 300-block code image with flags 0x41 and 0x61 (512 entries a page): the
// entries on page 0, or on page 1 with page 0 the image's.
TEST(MtkV310, LongCodeImageTablePages) {
  for (uint32_t flags : {0x41u, 0x61u}) {
    SCOPED_TRACE(flags);
    V310Layout l = V310Layout::Default();
    l.images = {{10, 6, 0, 0}, {16, 300, flags, 0}, {400, 16, 0x04, 0}};
    l.phyBlkIdx.clear();
    for (uint32_t b = 0; b < 8; ++b) l.phyBlkIdx.push_back(b);
    for (uint32_t b = 10; b < 400; ++b) l.phyBlkIdx.push_back(b);
    l.regions[0].r0 = 400;
    l.regions[1].r0 = 409;
    Job j(l);
    j.d.Start(kId);
    ASSERT_TRUE(j.d.DeviceSet());
    j.d.Program();
    EXPECT_TRUE(j.d.Verify().empty());
    // Positions 15..314, the first block on the last one.
    EXPECT_EQ(j.X(16, 0), 316u);
    EXPECT_EQ(j.X(17, 0), 17u);
    EXPECT_EQ(j.X(315, 0), 315u);
    const uint32_t tablePage = flags == 0x41 ? 0 : 1;
    CheckPages(j, 0, {{1, 1}, {10, 0}, {10, 2}, {10, 3}, {16, tablePage}});
    const std::vector<uint32_t> e = ReadEntries(j.Got(0, 16, tablePage), 300);
    for (uint32_t k = 0; k < 299; ++k) ASSERT_EQ(e[k], 15 + k) << k;
    EXPECT_EQ(e[299], kNo);  // logical 316: no image
    std::set<uint32_t> words;
    for (uint32_t k = 0; k < 300; ++k) words.insert(4 * k);
    EXPECT_EQ(ChangedWords(j.Img(16, tablePage), j.Got(0, 16, tablePage)), words);
  }
}

// A single boot entry: an empty boot region at the end of entry 0's area,
// the code area right after it.
TEST(MtkV310, SingleBootEntry) {
  V310Layout l = V310Layout::Default();
  l.boot = {{1, 2, 0, 3}};
  Job j(l, {{}, {1}, {}, {}});
  j.d.Start(kId);
  ASSERT_TRUE(j.d.DeviceSet());
  j.d.Program();
  EXPECT_TRUE(j.d.Verify().empty());
  for (uint32_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    const Bytes brlyt = j.Got(i, 1, 1);
    EXPECT_EQ(ChangedWords(j.Img(1, 1), brlyt), (std::set<uint32_t>{12, 16}));
    const Brlyt b = ReadBrlyt(brlyt, 1);
    EXPECT_EQ(b.regionStart, 256u);
    EXPECT_EQ(b.regionEnd, 256u);
    EXPECT_EQ(ReadCbr(j.Got(i, 10, 0)), 4u);
    EXPECT_EQ(j.X(1, i), 0u);
    EXPECT_EQ(j.X(2, i), i == 1 ? 2u : 1u);
    EXPECT_EQ(j.X(10, i), 4u);
    CheckPages(j, i, {{1, 1}, {10, 0}, {10, 2}, {10, 3}, {16, 0}, {22, 0}});
  }
}

// The Part's refusals, each with its text.
TEST(MtkV310, RefusedImFiles) {
  struct Case {
    const char* name;
    std::function<void(V310Layout&)> edit;
    std::string text;
    std::function<void(SchemeDriver&)> host = nullptr;
  };
  const std::vector<Case> cases = {
      {"FDMVer 0x0501, before the geometry",
       [](V310Layout& l) {
         l.header.fdmVer = 0x0501;
         l.header.pageSize = 4096;
       },
       "IM File is not supported"},
      {"FeatureSet 1", [](V310Layout& l) { l.header.featureSet = 1; }, "IM File is not supported"},
      {"ECCVer 2", [](V310Layout& l) { l.header.eccVer = 2; }, "IM File is not supported"},
      {"IMEXVer 2", [](V310Layout& l) { l.header.imexVer = 2; }, "IM File is not supported"},
      {"pageSize 4096", [](V310Layout& l) { l.header.pageSize = 4096; }, "IM File is unmatch with device"},
      {"blockSize 64", [](V310Layout& l) { l.header.blockSize = 64; }, "IM File is unmatch with device"},
      {"ioWidth 16 on x8", [](V310Layout& l) { l.header.ioWidth = 16; }, "IM File is unmatch with device"},
      {"bootCount 0, before the image table",
       [](V310Layout& l) {
         l.countsAsGiven = true;
         l.header.bootCount = 0;
         l.header.imageCount = 6;
         l.header.imageTableOffset = 0xFFFFFF00u;
       },
       "Invalid parameter for GetImageData.\n"},
      {"imageCount 0",
       [](V310Layout& l) {
         l.countsAsGiven = true;
         l.header.bootCount = 3;
         l.header.imageCount = 0;
       },
       "Invalid parameter for GetImageData.\n"},
      {"control info size 0", [](V310Layout& l) { l.phyBlkIdx.clear(); }, "Invalid parameter for GetImageData.\n"},
      {"control info past the image", [](V310Layout& l) { l.header.ctrlInfoOffset = 0xFFFFFFF0u; },
       "Invalid parameter for GetImageData.\n"},
      {"short host read", [](V310Layout&) {}, "Size unmatch.\n",
       [](SchemeDriver& d) { d.host.ImageBufShortNth(1, 20); }},
      {"boot entry on logical 0",
       [](V310Layout& l) {
         l.boot[0] = {0, 3, 0, 3};
       },
       "DummyBlk shouldn't be programmed!"},
      {"B-Image not last", [](V310Layout& l) { l.images[2].flags = 0x80; }, "B-Image is not the last code image"},
      {"U-Image without B", [](V310Layout& l) { l.images[4].flags = 0; }, "U-Image is not the last code image"},
      {"regions past the FS image", [](V310Layout& l) { l.images[5].blocks = 15; }, "IM File Error.\n"},
      {"CBR count 0", [](V310Layout& l) { l.cbrCount = 0; }, "Invalid mImage[0] blocks"},
      {"CBR area 0", [](V310Layout& l) { l.images[0].blocks = 0; }, "Invalid mImage[0] blocks"},
      // The next image would start on blocks this one holds, on every socket.
      {"CBR area below its blocks", [](V310Layout& l) { l.images[0].blocks = 3; },
       "IM File Error: code image 0 has an area of 3 blocks for its 4 blocks"},
      {"code image area below its blocks", [](V310Layout& l) { l.images[1].area = 2; },
       "IM File Error: code image 1 has an area of 2 blocks for its 3 blocks"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    V310Layout l = V310Layout::Default();
    c.edit(l);
    Job j(l);
    if (c.host) c.host(j.d);
    const sim::HostError e = HostErrorOf([&] {
      j.d.Start(kId);
      j.d.DeviceSet();
    });
    EXPECT_EQ(e.code, 553u);
    EXPECT_EQ(e.text, c.text);
  }
}

// Hostile IM files: every count, offset and index at its bound is taken, one
// past it is refused with 553 "IM File Error...", never read out of bounds.
TEST(MtkV310, HostileImFilesAtAndPastTheirBounds) {
  constexpr uint64_t kImageEnd = uint64_t{4096} * kPages * kPageBytes;
  constexpr uint32_t kLastMainEnd = uint32_t(kImageEnd - kPageBytes + kMain);  // raw offset after the last main byte
  struct Case {
    const char* name;
    std::function<void(V310Layout&)> edit;
    bool refused;
  };
  auto identity = [](V310Layout& l, uint32_t n) {
    l.phyBlkIdx.clear();
    for (uint32_t b = 0; b < n; ++b) l.phyBlkIdx.push_back(b);
  };
  auto boots = [&](V310Layout& l,
                   uint32_t n) {  // n one-block boot entries, the table on page 5
    identity(l, 600);
    l.header.bootTableOffset = 5 * kPageBytes;  // after the control info
    l.boot = {{1, 1, 0, 0}};
    for (uint32_t k = 1; k < n; ++k) l.boot.push_back({1 + k, 1, 0, 0});
    l.images = {{110, 6, 0, 0}};
    l.regions.clear();
  };
  auto codes = [&](V310Layout& l,
                   uint32_t n) {  // a CBR and n - 1 one-block code images
    identity(l, 600);
    l.images = {{10, 6, 0, 0}};
    for (uint32_t k = 1; k < n; ++k) l.images.push_back({19 + k, 1, 0, 0});
    l.regions.clear();
  };
  auto region0 = [](V310Layout& l) -> MtkFmd5RegionDesc& { return l.regions[0].desc; };
  auto region1 = [](V310Layout& l) -> MtkFmd5RegionDesc& { return l.regions[1].desc; };
  const std::vector<Case> cases = {
      {"boot table ends at the image end", [&](V310Layout& l) { l.header.bootTableOffset = kLastMainEnd - 48; }, false},
      {"boot table one past", [&](V310Layout& l) { l.header.bootTableOffset = kLastMainEnd - 47; }, true},
      {"image table ends at the image end", [&](V310Layout& l) { l.header.imageTableOffset = kLastMainEnd - 96; },
       false},
      {"image table one past", [&](V310Layout& l) { l.header.imageTableOffset = kLastMainEnd - 95; }, true},
      {"control info ends at the image end",
       [&](V310Layout& l) { l.header.ctrlInfoOffset = kLastMainEnd - 4 - 4 * 78; }, false},
      {"control info one past", [&](V310Layout& l) { l.header.ctrlInfoOffset = kLastMainEnd - 3 - 4 * 78; }, true},
      {"control info size 2^32 - 1",
       [&](V310Layout& l) {
         l.edit = [](testsupport::MtkImageBuilder& b, testsupport::ImFileBuilder& f) {
           b.MainU32(f.MainOf(kPageBytes + 1800), 0xFFFFFFFFu);
         };
       },
       true},
      {"102 boot entries fill the BRLYT page", [&](V310Layout& l) { boots(l, 102); }, false},
      {"103 boot entries", [&](V310Layout& l) { boots(l, 103); }, true},
      {"bootCount 0xFFFF",
       [&](V310Layout& l) {
         l.countsAsGiven = true;
         l.header.bootCount = 0xFFFF;
         l.header.imageCount = 6;
       },
       true},
      {"126 code images fill the list page", [&](V310Layout& l) { codes(l, 126); }, false},
      {"127 code images", [&](V310Layout& l) { codes(l, 127); }, true},
      {"B-Image ends at NumBlocksProgGet", [](V310Layout& l) { l.images[4].start = 4014; }, false},
      {"B-Image one past", [](V310Layout& l) { l.images[4].start = 4015; }, true},
      {"boot entry wraps",
       [](V310Layout& l) {
         l.boot[2] = {0xFFFFFFFFu, 2, 0, 2};
       },
       true},
      {"boot entry ends at NumBlocksProgGet", [](V310Layout& l) { l.boot[2].start = 4015; }, false},
      {"boot entry one past", [](V310Layout& l) { l.boot[2].start = 4016; }, true},
      {"FS image past NumBlocksProgGet", [](V310Layout& l) { l.images[5].blocks = 0xFFFFFFF0u; }, true},
      {"CBR count past the device", [](V310Layout& l) { l.cbrCount = 0x7FFFFFFFu; }, true},
      {"phyBlkIdx value 4095", [](V310Layout& l) { l.phyBlkIdx.back() = 4095; }, false},
      {"phyBlkIdx value 4096", [](V310Layout& l) { l.phyBlkIdx.back() = 4096; }, true},
      {"block-table value 4095", [&](V310Layout& l) { region0(l).table[10] = 4095u << 8; }, false},
      {"block-table value 4096", [&](V310Layout& l) { region0(l).table[10] = 4096u << 8; }, true},
      {"GroupNum 8", [&](V310Layout& l) { region0(l).groups = 8; }, false},
      {"GroupNum 0", [&](V310Layout& l) { region0(l).groups = 0; }, true},
      {"GroupNum 9", [&](V310Layout& l) { region0(l).groups = 9; }, true},
      {"group past GroupNum", [&](V310Layout& l) { region1(l).table[2] |= 1; }, true},
      {"T = 2 * DataBlknum + 16", [&](V310Layout& l) { region1(l).tableSize = 24; }, false},
      {"T = 2 * DataBlknum + 15", [&](V310Layout& l) { region1(l).tableSize = 23; }, true},
      {"T 2^32 - 1", [&](V310Layout& l) { region1(l).tableSize = 0xFFFFFFFFu; }, true},
      {"map block offset 2^32 - 1", [&](V310Layout& l) { region1(l).mapOffset = 0xFFFFFFFFu; }, true},
      {"fewer table entries than data blocks", [&](V310Layout& l) { region1(l).table.resize(3); }, true},
      {"block table past the header block",
       [&](V310Layout& l) {
         l.edit = [](testsupport::MtkImageBuilder& b, testsupport::ImFileBuilder&) {
           b.U32(uint64_t{49} * kPages * kPageBytes + 8, 0x40000000u);
         };
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    V310Layout l = V310Layout::Default();
    c.edit(l);
    Job j(l);
    const auto t0 = std::chrono::steady_clock::now();
    if (c.refused) {
      const sim::HostError e = HostErrorOf([&] {
        j.d.Start(kId);
        j.d.DeviceSet();
      });
      EXPECT_EQ(e.code, 553u);
      EXPECT_EQ(e.text.rfind("IM File Error", 0), 0u) << e.text;
    } else {
      j.d.Start(kId);
      EXPECT_TRUE(j.d.DeviceSet());
      EXPECT_TRUE(j.d.host.MisCompares().empty());
    }
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(10));
  }
}

// One socket short of positions or replacements fails alone: its line, its
// READ report, no block and no data; the others are programmed as usual.
TEST(MtkV310, SocketsFailedAlone) {
  std::set<uint32_t> group1, group0;
  group1 = {1001, 1007, 1009, 1011, 1013, 1015, 1017, 1019};  // home 1 and every group-1 reserve
  group0 = {1008, 1010, 1012, 1014, 1016, 1018};              // one group-0 entry left for two table blocks
  struct Case {
    const char* name;
    std::function<void(V310Layout&)> edit;
    uint32_t dut;
    std::set<uint32_t> bad;
  };
  const std::vector<Case> cases = {
      {"code cursor past the control info", [](V310Layout& l) { l.phyBlkIdx.resize(30); }, 1, {30}},
      {"more bad blocks in the B-Image than its area", [](V310Layout& l) { l.images[4].area = 1; }, 3, {30, 31}},
      // CBR positions 9-11 (blocks 11-13) bad: the third spare would be
      // position 15, past the CBR's area and code image 1's first.
      {"a CBR spare past the CBR's area", [](V310Layout&) {}, 2, {11, 12, 13}},
      // Positions 15-17 (blocks 17-19) bad: code image 1 would run to
      // position 20, past its area of five and onto the U-Image's first.
      {"a code image pushed past its area", [](V310Layout&) {}, 0, {17, 18, 19}},
      {"no replacement in group 1", [](V310Layout&) {}, 1, group1},
      {"no group-0 entry for the second table block", [](V310Layout&) {}, 0, group0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    V310Layout l = V310Layout::Default();
    c.edit(l);
    BadSets bad(4);
    bad[c.dut] = c.bad;
    Job j(l, bad);
    j.d.host.MisComparePolicySet(sim::SimHost::MisComparePolicy::kContinue);
    j.d.Start(kId);
    ASSERT_TRUE(j.d.DeviceSet());
    const std::string line = "Not enough blocks on SKT " + std::to_string(4 - c.dut) + " \n";
    EXPECT_THAT(j.d.host.EventLog(), Contains(line));
    EXPECT_THAT(j.d.host.EventLog(), Not(Contains(HasSubstr("shares block"))));
    const auto mc = j.d.host.MisCompares();
    ASSERT_EQ(mc.size(), 1u);
    EXPECT_EQ(mc[0].op, uint32_t(AlgorithmTypes::READ));
    EXPECT_EQ(mc[0].mask, 1u << c.dut);
    for (uint32_t log = 0; log < 4016; ++log) ASSERT_EQ(j.X(log, c.dut), kNo) << log;
    const uint32_t other = (c.dut + 1) % 4;
    EXPECT_EQ(j.X(0, other), 4095u);
    EXPECT_EQ(j.X(43, other), 1000u);
    j.d.Program();
    EXPECT_TRUE(j.d.Verify().empty());
    EXPECT_EQ(j.d.Page(other, 4095, 0), IndicatorPage0("REMARKED BLOCK", 0x1234, kPageBytes, false));
  }
  {  // A stop answer ends the set-up at once.
    V310Layout l = V310Layout::Default();
    l.phyBlkIdx.resize(30);
    Job j(l, {{}, {30}, {}, {}});
    j.d.host.MisComparePolicySet(sim::SimHost::MisComparePolicy::kStop);
    j.d.Start(kId);
    EXPECT_FALSE(j.d.DeviceSet());
  }
}

// The indicator's text and BI from the settings, on both widths; the BI is the
// object's own, so the next job without the setting compares 0x1234 again.
TEST(MtkV310, IndicatorSettingsPerObject) {
  for (bool wide : {false, true}) {
    SCOPED_TRACE(wide ? "x16" : "x8");
    uint16_t expected[1056], mask[1056];
    auto query = [&](BadBlockMgr* s, int j) {
      std::fill(expected, expected + 1056, 0xFFFF);
      std::fill(mask, mask + 1056, 0);
      int page = -1;
      s->BB_MarkQueryPage(j, 4095, page, expected, mask);
      EXPECT_EQ(page, 0);
    };
    const uint32_t w = wide ? 256 : 512;
    {
      Job j(V310Layout::Default(wide));
      j.d.host.SettingSet("MTK: Rmark pattern", std::string("ABC"));
      j.d.host.SettingSet("MTK: Rmark pattern BI", 0xABCD5678u);
      j.d.Start(kId);
      ASSERT_TRUE(j.d.DeviceSet());
      j.d.Program();
      const Bytes p0 = j.d.Page(0, 4095, 0);
      EXPECT_EQ(p0, IndicatorPage0("ABC", 0x5678, kPageBytes, wide));
      EXPECT_EQ(Bytes(p0.begin(), p0.begin() + 4),
                wide ? Bytes({0x42, 0x41, 0xFF, 0x43}) : Bytes({0x41, 0x42, 0x43, 0xFF}));
      EXPECT_EQ(Bytes(p0.begin() + 512, p0.begin() + 514), wide ? Bytes({0x56, 0x78}) : Bytes({0x78, 0x56}));
      EXPECT_EQ(j.d.Scheme()->BB_QueryStyle(), BadBlockMgr::BBMARK_PAGECHECK);
      EXPECT_EQ(j.d.Scheme()->BB_MarkGetNumPages(7), 2);
      query(j.d.Scheme(), 1);
      if (wide) {
        EXPECT_EQ(expected[w], 0x5678);
        EXPECT_EQ(mask[w], 0);
      } else {
        EXPECT_EQ(expected[w], 0x78);
        EXPECT_EQ(expected[w + 1], 0x56);
        EXPECT_EQ(mask[w], 0xFF00);
        EXPECT_EQ(mask[w + 1], 0xFF00);
      }
      EXPECT_EQ(expected[w - 1], 0xFFFF);  // other words as they were
      EXPECT_EQ(mask[w + 2], 0);
    }
    {
      Job j(V310Layout::Default(wide));
      j.d.Start(kId);
      query(j.d.Scheme(), 1);
      EXPECT_EQ(expected[w], wide ? 0x1234 : 0x34);
      query(j.d.Scheme(), 0);
      EXPECT_EQ(expected[w], wide ? 0xFFFF : 0xFF);
      ASSERT_TRUE(j.d.DeviceSet());
      j.d.Program();
      EXPECT_EQ(j.d.Page(0, 4095, 0), IndicatorPage0("REMARKED BLOCK", 0x1234, kPageBytes, wide));
    }
  }
  {  // 512 bytes of text end where the BI starts; 513 would overwrite it.
    Job j(V310Layout::Default());
    const std::string text(512, 'T');
    j.d.host.SettingSet("MTK: Rmark pattern", text);
    j.d.Start(kId);
    ASSERT_TRUE(j.d.DeviceSet());
    j.d.Program();
    EXPECT_EQ(j.d.Page(0, 4095, 0), IndicatorPage0(text, 0x1234, kPageBytes, false));
  }
  {
    Job j(V310Layout::Default());
    j.d.host.SettingSet("MTK: Rmark pattern", std::string(513, 'T'));
    const sim::HostError e = HostErrorOf([&] { j.d.Start(kId); });
    EXPECT_EQ(e.code, 553u);
  }
  {  // A result for a block past the device.
    Job j(V310Layout::Default());
    j.d.Start(kId);
    uint16_t results[1056] = {};
    const sim::HostError e = HostErrorOf([&] { j.d.Scheme()->BB_MarkAnalyzePageResult(1, 4096, results); });
    EXPECT_EQ(e.code, 553u);
    EXPECT_EQ(e.text, "Parament Error");
  }
}

// The scheme's own scan from the BI words at byte 512: fresh, re-marked and
// mixed sets.
TEST(MtkV310, ReadBackOfTheBiWords) {
  auto bi = [](Job& j, uint32_t dut, uint32_t blk, uint8_t lo, uint8_t hi) {
    j.d.RawWrite(dut, blk, 0, 512, {lo, hi});
  };
  auto remarked = [&](Job& j, uint32_t dut, uint8_t hi = 0x12) {
    for (uint32_t b : {4095u, 4094u, 4093u}) {  // maker-bad above the indicator
      j.d.FactoryBad(dut, b);
      bi(j, dut, b, 0x00, 0x00);
    }
    bi(j, dut, 4092, 0x34, hi);
  };
  {  // Fresh parts: no scan result; "bad block detection" 1 fails the set.
    Job j(V310Layout::Default());
    j.d.host.SettingSet("bad block detection", 1);
    j.d.Start(kId);
    EXPECT_FALSE(j.d.DeviceSet());
    EXPECT_THAT(j.d.host.EventLog(), Contains("BB mark style As error met\n"));
    EXPECT_THAT(j.d.host.EventLog(), Not(Contains(HasSubstr("will to disable"))));
  }
  {  // Re-marked parts: the three top blocks bad, the indicator good and used
    // again; elsewhere a block is bad when both BI bytes differ from 0xFF.
    Job j(V310Layout::Default());
    for (uint32_t i = 0; i < 4; ++i) remarked(j, i, i == 3 ? 0x00 : 0x12);  // x8: 34 00 matches 34 12
    bi(j, 1, 300, 0x12, 0x34);
    bi(j, 2, 301, 0x00, 0xFF);
    j.d.host.SettingSet("bad block detection", 1);
    j.d.Start(kId);
    ASSERT_TRUE(j.d.DeviceSet());
    for (uint32_t b : {4095u, 4094u, 4093u}) EXPECT_EQ(j.d.BadMask(b), 0xF) << b;
    EXPECT_EQ(j.d.BadMask(4092), 0);
    EXPECT_EQ(j.d.BadMask(300), 0x2);
    EXPECT_EQ(j.d.BadMask(301), 0);
    for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(j.X(0, i), 4092u);
    EXPECT_TRUE(j.d.host.MisCompares().empty());
  }
  for (auto policy : {sim::SimHost::MisComparePolicy::kContinue, sim::SimHost::MisComparePolicy::kStop}) {
    // Mixed: DUT 0 fresh (00 FF reads blank), 1-3 re-marked.
    const bool stop = policy == sim::SimHost::MisComparePolicy::kStop;
    SCOPED_TRACE(stop ? "stop" : "continue");
    Job j(V310Layout::Default());
    bi(j, 0, 4095, 0x00, 0xFF);
    for (uint32_t i = 1; i < 4; ++i) remarked(j, i);
    j.d.host.SettingSet("bad block detection", 2);
    j.d.host.MisComparePolicySet(policy);
    j.d.Start(kId);
    EXPECT_EQ(j.d.DeviceSet(), !stop);
    EXPECT_THAT(j.d.host.EventLog(), Contains("BYTE 14 will to disable re-program ones\n"));
    const auto mc = j.d.host.MisCompares();
    ASSERT_FALSE(mc.empty());
    EXPECT_EQ(mc[0].op, uint32_t(AlgorithmTypes::PROGRAM));
    EXPECT_EQ(mc[0].mask, 14u);
    if (!stop) {
      EXPECT_EQ(j.d.BadMask(4092), 0);  // the makers' marks were scanned instead
    }
  }
  {  // A socket with neither a blank nor an indicator BI anywhere.
    Job j(V310Layout::Default());
    for (uint32_t b = 0; b < 4096; ++b) bi(j, 0, b, 0x00, 0x00);
    j.d.host.SettingSet("bad block detection", 2);
    j.d.Start(kId);
    j.d.DeviceSet();
    EXPECT_THAT(j.d.host.EventLog(), Contains("BBMgr_MTK_ZPH_V310::BB_GetBadBlockInfo BI != 0xFFFF "
                                              "&& BI != 0x1234 on socket 4\n"));
  }
}

}  // namespace
