// MediaTek file-trans (99) and FDM 4.5 (157) schemes on the contract driver:
// every generated page decoded by readers written from the page tables, the
// spare codes against bit-by-bit references, the placement of the code area
// and of the FS regions told from the rules, and the refusals.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "bbm/codec/HammingCodes.h"
#include "bbm/format/MtkFdmLayout.h"
#include "tests/ffs/mtk_reader.h"
#include "tests/support/SchemeDriver.h"

namespace {

using ::testing::Contains;
using ::testing::HasSubstr;
using namespace mtktest;
using testsupport::SchemeDriver;

constexpr uint32_t kPage = 2048 + 64;
constexpr uint64_t kBlock = uint64_t{kPage} * 64;

struct Part {
  uint32_t start, size, code, flag, max;
};
const Part kUnusedPart{kNo, 0, 1, 0, 0};

void Table(SchemeDriver& d, const std::vector<Part>& parts, bool fdm45) {
  for (uint32_t n = 0; n < 16; ++n) {
    const Part p = n < parts.size() ? parts[n] : kUnusedPart;
    const std::string k = "MTK Partition " + std::to_string(n + 1) + " ";
    d.host.SettingSet(k + "Start", p.start);
    d.host.SettingSet(k + "Size", p.size);
    d.host.SettingSet(k + "CodeFlag", p.code);
    d.host.SettingSet(k + (fdm45 ? "MRFlag" : "MFlag"), p.flag);
    if (fdm45) d.host.SettingSet(k + "Max blocks", p.max);
  }
}

// Image: every byte a function of its place; the placement table at block `table`.
void Image(SchemeDriver& d, uint32_t table, const std::vector<uint32_t>& placement) {
  d.ImageFill([table, placement](uint32_t blk, uint8_t* b) {
    for (uint64_t k = 0; k < kBlock; ++k) b[k] = uint8_t(blk * 7 + k * 13 + (k >> 9));
    if (blk != table) return;
    for (size_t l = 0; l < placement.size(); ++l) PutLe32(b + 4 * l, placement[l]);
  });
}

Bytes ImagePage(const SchemeDriver& d, uint32_t blk, uint32_t page) {
  const Bytes b = d.ImageBlock(blk);
  return Bytes(b.begin() + page * kPage, b.begin() + (page + 1) * kPage);
}

Bytes Slice(const Bytes& b, size_t from, size_t to) { return Bytes(b.begin() + from, b.begin() + to); }

std::vector<uint32_t> Phys(BadBlockMgr* s, uint32_t log) {
  std::vector<uint32_t> p(4);
  s->BlockNumTranslate(log, p.data());
  return p;
}

// Two regions from 64 (600 blocks: 88 belong to none), 30 FS blocks: 20 in
// region 0, 10 in region 1.
const std::vector<Part> kTable99 = {{0, 8, 1, 0, 0}, {8, 4, 1, 1, 0}, {12, 20, 1, 1, 0}, {64, 600, 0, 30, 0}};
std::vector<uint32_t> Placement99() {
  std::vector<uint32_t> v;
  for (uint32_t l = 0; l < 20; ++l) v.push_back(l);
  for (uint32_t l = 0; l < 10; ++l) v.push_back(300 + l);
  return v;
}

TEST(MtkFileTrans, PagesAndPlacementOnEachSocket) {
  SchemeDriver d;
  Table(d, kTable99, false);
  Image(d, 64 + 30 + 2, Placement99());
  // DUT 0 clean; DUT 1 a code block and a region-0 block; DUT 2 region 0's
  // first block and one in region 1; DUT 3 blocks outside both regions only.
  const std::vector<std::set<uint32_t>> bad = {{}, {3, 70}, {64, 330}, {600, 576}};
  for (uint32_t i = 0; i < 4; ++i)
    for (uint32_t b : bad[i]) d.FactoryBad(i, b);
  d.Start(99);
  ASSERT_TRUE(d.DeviceSet());
  d.Program();
  EXPECT_TRUE(d.Verify().empty());
  const uint32_t S = 64, L = 30;
  for (uint32_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const auto& B = bad[i];
    auto g = [&](uint32_t s, uint32_t n) { return G(B, s, n); };
    // The code area skips from block 0.
    for (uint32_t j = 0; j < S; ++j) EXPECT_EQ(Phys(d.Scheme(), j)[i], g(0, j)) << j;
    // Pattern blocks, then the FS blocks of each region in logical order.
    const uint32_t bad0 = uint32_t(std::count_if(B.begin(), B.end(), [](uint32_t b) { return b >= 64 && b < 320; }));
    const uint32_t bad1 = uint32_t(std::count_if(B.begin(), B.end(), [](uint32_t b) { return b >= 320 && b < 576; }));
    EXPECT_EQ(Phys(d.Scheme(), S + L)[i], g(64, 0));
    EXPECT_EQ(Phys(d.Scheme(), S + L + 1)[i], g(320, 0));
    for (uint32_t l = 0; l < 20; ++l) EXPECT_EQ(Phys(d.Scheme(), S + l)[i], g(64, l + 1)) << l;
    for (uint32_t l = 20; l < 30; ++l) EXPECT_EQ(Phys(d.Scheme(), S + l)[i], g(320, l - 19)) << l;
    // Each FS block holds its image.
    for (uint32_t l : {0u, 19u, 20u, 29u})
      EXPECT_EQ(d.Page(i, Phys(d.Scheme(), S + l)[i], 5), ImagePage(d, S + l, 5)) << l;

    // Boot table: eight copies of partition 1's blocks 1..6 (it has 8).
    const Bytes boot = d.Page(i, g(0, 0), 0);
    for (uint32_t k = 0; k < 8; ++k)
      for (uint32_t j = 1; j <= 6; ++j) EXPECT_EQ(Le16(&boot[50 + 64 * k + 2 * (j - 1)]), g(0, j) & 0xFFFF);
    EXPECT_EQ(Slice(boot, 0, 50), Slice(ImagePage(d, 0, 0), 0, 50));
    SpareCheck sc = CheckSpare(boot, 2048, 1, false);
    EXPECT_TRUE(sc.codes);
    EXPECT_TRUE(sc.sum);

    // Partition list: the last page of partition 2's block.
    const Bytes list = d.Page(i, g(0, 8), 63);
    const auto rec = ReadList(list);
    EXPECT_EQ(rec[0].start, g(0, 8));
    EXPECT_EQ(rec[1].start, g(0, 12));
    for (uint32_t j = 2; j < 10; ++j) EXPECT_EQ(rec[j].start, 0u) << j;
    EXPECT_EQ(rec[0].tag, "ENFB");
    EXPECT_EQ(rec[1].tag, "ENFB");
    const Bytes img = ImagePage(d, 8, 63);
    EXPECT_EQ(rec[2].tag, std::string(img.begin() + 44, img.begin() + 48));  // FS MFlag 30: no tag
    EXPECT_EQ(Le16(&list[160]), 2u);
    EXPECT_TRUE(CheckSpare(list, 2048, 1, false).codes);

    // Block lists of partitions 2 and 3 in page 0 of their first blocks.
    const Bytes l2 = d.Page(i, g(0, 8), 0), l3 = d.Page(i, g(0, 12), 0);
    for (uint32_t e = 0; e < 4; ++e) EXPECT_EQ(Le32(&l2[4 * e]), g(0, 9 + e));
    for (uint32_t e = 0; e < 20; ++e) EXPECT_EQ(Le32(&l3[4 * e]), g(0, 13 + e));
    EXPECT_EQ(Slice(l3, 80, 2048), Slice(ImagePage(d, 12, 0), 80, 2048));
    EXPECT_TRUE(CheckSpare(l3, 2048, 1, false).sum);
    EXPECT_EQ(d.Page(i, g(0, 12), 1), ImagePage(d, 12, 1));

    // Region headers: the blocks without data, at 64 and 320 and in the spare.
    for (uint32_t r = 0; r < 2; ++r) {
      const Bytes h = d.Page(i, g(64 + 256 * r, 0), 0);
      const uint32_t v = (r == 0 ? bad0 : bad1) + 12;
      EXPECT_EQ(Le32(&h[64]), v);
      EXPECT_EQ(Le32(&h[320]), v);
      sc = CheckSpare(h, 2048, 1, true);
      EXPECT_TRUE(sc.codes);
      EXPECT_EQ(sc.value, v);
      EXPECT_EQ(d.Page(i, g(64 + 256 * r, 0), 1), ImagePage(d, S + L + r, 1));
    }
    // The placement table and everything above it are not programmed.
    EXPECT_EQ(Phys(d.Scheme(), S + L + 2)[i], kNo);
  }
}

TEST(MtkFileTrans, SpareCodesMatchTheirDefinitions) {
  uint8_t ff[512];
  std::memset(ff, 0xFF, sizeof ff);
  uint8_t o[4];
  GetECCVal(ff, o);
  EXPECT_EQ(Bytes(o, o + 4), Bytes({0, 0, 0, 0}));
  make_ecc_256_ECC2(o, ff);
  EXPECT_EQ(Bytes(o, o + 3), Bytes({0x7F, 0xF7, 0xFF}));
  make_ecc_8_ECC2(o, ff);
  EXPECT_EQ(Bytes(o, o + 2), Bytes({0x7F, 0x7F}));
  uint32_t seed = 1;
  for (int round = 0; round < 40; ++round) {
    uint8_t d[512];
    for (uint8_t& b : d) b = uint8_t((seed = seed * 1103515245u + 12345u) >> 16);
    if (round < 9) {  // single bits, where a misplaced parity shows
      std::memset(d, 0, sizeof d);
      d[(round * 57) % 512] = uint8_t(1u << round % 8);
    }
    GetECCVal(d, o);
    auto r4 = RefEccVal(d);
    EXPECT_EQ(Bytes(o, o + 4), Bytes(r4.begin(), r4.end())) << round;
    make_ecc_256_ECC2(o, d);
    auto r3 = RefEcc256(d);
    EXPECT_EQ(Bytes(o, o + 3), Bytes(r3.begin(), r3.end())) << round;
    make_ecc_8_ECC2(o, d + (round % 8) * 8);
    auto r2 = RefEcc8(d + (round % 8) * 8);
    EXPECT_EQ(Bytes(o, o + 2), Bytes(r2.begin(), r2.end())) << round;
  }
}

// Layout edge cases of 99, one socket each.
TEST(MtkFileTrans, LayoutEdges) {
  {  // FS Start unused: the whole device is code, no region pages; a Start of D passes.
    SchemeDriver d(testsupport::Geometry::Of(512, 64, 2048, 64));
    Table(d, {{0, 3, 1, 0, 0}, {5, 4, 1, 0, 0}, {kNo, 0, 0, 0, 0}, {512, 0, 1, 0, 0}}, false);
    Image(d, 9999, {});
    d.FactoryBad(0, 2);
    d.Start(99);
    ASSERT_TRUE(d.DeviceSet());
    for (uint32_t j : {0u, 1u, 2u, 100u, 420u}) EXPECT_EQ(Phys(d.Scheme(), j)[0], G({2}, 0, j)) << j;
    d.Program();
    EXPECT_TRUE(d.Verify().empty());
    // Partition 1 has 3 blocks: entries 1 and 2, then 0.
    const Bytes boot = d.Page(0, 0, 0);
    EXPECT_EQ(Le16(&boot[50]), 1u);
    EXPECT_EQ(Le16(&boot[52]), 3u);
    for (uint32_t j = 3; j <= 6; ++j) EXPECT_EQ(Le16(&boot[50 + 2 * (j - 1)]), 0u);
  }
  {  // FS size 300, L 0: one region; bad blocks among the other 44 and at S + 256R are not counted.
    SchemeDriver d;
    Table(d, {{0, 2, 1, 0, 0}, {2, 1024, 1, 1, 0}, {1100, 300, 0, 0, 0}}, false);
    Image(d, 1101, {});
    for (uint32_t b : {1356u, 1399u, 1300u}) d.FactoryBad(1, b);
    d.Start(99);
    ASSERT_TRUE(d.DeviceSet());
    EXPECT_EQ(Phys(d.Scheme(), 1100)[1], 1100u);  // the pattern block
    d.Program();
    EXPECT_TRUE(d.Verify().empty());
    const Bytes h = d.Page(1, 1100, 0);
    EXPECT_EQ(Le32(&h[64]), 13u);  // only 1300
    // 1024 entries = 2 pages of 512: pages 0, 1 full, page 2 generated with none.
    const Bytes p1 = d.Page(1, 2, 1), p2 = d.Page(1, 2, 2);
    EXPECT_EQ(Le32(&p1[4 * 511]), 2u + 1024u);
    EXPECT_EQ(Slice(p2, 0, 2048), Slice(ImagePage(d, 2, 2), 0, 2048));
    EXPECT_NE(Slice(p2, 2048, kPage), Slice(ImagePage(d, 2, 2), 2048, kPage));
    EXPECT_TRUE(CheckSpare(p2, 2048, 1, false).codes);
    EXPECT_EQ(d.Page(1, 2, 3), ImagePage(d, 2, 3));
  }
}

TEST(MtkFileTrans, SocketsFailedAlone) {
  // Socket 3 (DUT 1): more bad blocks in the FS area than it allows; socket 2
  // (DUT 2): a code block pushed onto the FS start; socket 1 (DUT 3): a bad
  // region 1 pushes its blocks past the region's end.
  SchemeDriver d;
  Table(d, {{0, 4, 1, 0, 0}, {4, 6, 1, 0, 0}, {20, 512, 0, 480, 0}}, false);
  std::vector<uint32_t> place;
  for (uint32_t l = 0; l < 240; ++l) place.push_back(l);
  for (uint32_t l = 0; l < 240; ++l) place.push_back(244 + l);
  Image(d, 20 + 480 + 2, place);
  for (uint32_t b = 30; b < 40; ++b) d.FactoryBad(1, b);
  for (uint32_t b = 3; b < 14; ++b) d.FactoryBad(2, b);
  for (uint32_t b = 280; b < 286; ++b) d.FactoryBad(3, b);
  d.host.MisComparePolicySet(sim::SimHost::MisComparePolicy::kContinue);
  d.Start(99);
  d.DeviceSet();
  const auto log = d.host.EventLog();
  EXPECT_THAT(log, Contains("Found too many bad blocks in FS area: 10, on DUT3, max allowed is 8 \n"));
  EXPECT_THAT(log, Contains(HasSubstr("FS Image start after 20, on DUT2, currently 2")));
  EXPECT_THAT(log, Contains("Found too many bad blocks in FS area: 6, on DUT1, max allowed is 8 \n"));
  for (uint32_t i = 1; i < 4; ++i) EXPECT_EQ(Phys(d.Scheme(), 5)[i], kNo) << i;
  EXPECT_EQ(Phys(d.Scheme(), 5)[0], 5u);
  d.Program();
  EXPECT_TRUE(d.Verify().empty());
}

struct Refusal {
  const char* name;
  std::vector<Part> table;
  uint32_t tableBlock;
  std::vector<uint32_t> placement;
  const char* text;
};

TEST(MtkFileTrans, RefusedTablesAndImages) {
  const std::vector<Refusal> cases = {
      {"start past D", {{0, 2, 1, 0, 0}, {4097, 2, 0, 0, 0}}, 0, {}, "Partition Address exceeds device size."},
      {"no FS", {{0, 2, 1, 0, 0}}, 0, {}, "Partition table not supported: no partition with CodeFlag 0"},
      {"FS first",
       {{0, 512, 0, 0, 0}},
       0,
       {},
       "Partition table not supported: the file-system partition is partition 1"},
      {"S+L+R > D", {{0, 2, 1, 0, 0}, {3900, 256, 0, 240, 0}}, 0, {}, "the file-system blocks pass the device"},
      {"regions > D", {{0, 2, 1, 0, 0}, {3900, 256, 0, 0, 0}}, 0, {}, "the file-system regions pass the device"},
      {"L > 244R", {{0, 2, 1, 0, 0}, {10, 256, 0, 245, 0}}, 0, {}, "more file-system blocks than its regions hold"},
      {"value past",
       {{0, 2, 1, 0, 0}, {10, 256, 0, 2, 0}},
       13,
       {0, 244},
       "Image Error: placement value 244 of FS block 1"},
      {"goes back", {{0, 2, 1, 0, 0}, {10, 512, 0, 2, 0}}, 14, {250, 3}, "goes back to an earlier region"},
      {"table outside",
       {{0, 2, 1, 0, 0}, {3000, 512, 0, 2, 0}},
       0,
       {},
       "Image Error: the FS placement table is outside"},
  };
  for (const Refusal& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::Geometry g;
    if (std::string(c.name) == "table outside") g.imgBlocks = 3002;
    SchemeDriver d(g);
    Table(d, c.table, false);
    Image(d, c.tableBlock, c.placement);
    const auto t0 = std::chrono::steady_clock::now();
    try {
      d.Start(99);
      ADD_FAILURE() << "no refusal";
    } catch (const sim::HostError& e) {
      EXPECT_EQ(e.code, 553u);
      EXPECT_THAT(e.text, HasSubstr(c.text));
    }
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(5));
  }
  SchemeDriver d;
  d.host.SettingSet("MTK Partition 1 Start", 0);
  try {
    d.Start(99);
    ADD_FAILURE();
  } catch (const sim::HostError& e) {
    EXPECT_EQ(e.text, "Missing parameter: MTK Partition 1 Size");
  }
}

// FDM 4.5 in FOTA mode: partitions 1-2 skip from block 0, partition 3 (10
// reserved) and the later ones packed, the super block pages on partition 2.
const std::vector<Part> kFota = {{0, 50, 1, 0, 0},  {50, 50, 1, 1, 0}, {100, 5, 1, 2, 10},
                                 {120, 3, 1, 1, 0}, {130, 2, 1, 3, 0}, {200, 256, 0, 0, 5}};

TEST(MtkFdm45, FotaPlacementAndSuperBlockPages) {
  for (uint32_t version : {0u, 1u, 2u, 3u}) {
    SCOPED_TRACE(version);
    SchemeDriver d;
    Table(d, kFota, true);
    d.host.SettingSet("Version", version);
    d.host.SettingSet("Feature set", 0);
    Image(d, 200 + 5 + 1, {0, 1, 2, 3, 4});
    const std::vector<std::set<uint32_t>> bad = {{}, {7}, {102, 110}, {104, 111, 112}};
    for (uint32_t i = 0; i < 4; ++i)
      for (uint32_t b : bad[i]) d.FactoryBad(i, b);
    d.Start(157);
    ASSERT_TRUE(d.DeviceSet());
    d.Program();
    EXPECT_TRUE(d.Verify().empty());
    const int v = version == 2 ? 2 : 1;
    for (uint32_t i = 0; i < 4; ++i) {
      SCOPED_TRACE(i);
      const auto& B = bad[i];
      auto x = [&](uint32_t log) { return Phys(d.Scheme(), log)[i]; };
      for (uint32_t j = 0; j < 100; ++j) ASSERT_EQ(x(j), G(B, 0, j)) << j;
      const uint32_t b3 = G(B, x(99) + 1, 0);
      for (uint32_t j = 0; j < 5; ++j) EXPECT_EQ(x(100 + j), G(B, x(99) + 1, j));
      EXPECT_EQ(b3, x(100));
      // Partition 4 from the first good block at or above partition 3's start + 10.
      for (uint32_t j = 0; j < 3; ++j) EXPECT_EQ(x(120 + j), G(B, x(100) + 10, j));
      for (uint32_t j = 0; j < 2; ++j) EXPECT_EQ(x(130 + j), G(B, x(122) + 1, j));
      for (uint32_t gap : {105u, 119u, 123u, 150u, 199u}) EXPECT_EQ(x(gap), kNo) << gap;

      const uint32_t sb = x(50);
      const Bytes head = d.Page(i, sb, 0), headImg = ImagePage(d, 50, 0);
      EXPECT_EQ(std::string(head.begin(), head.begin() + 31), "MTK_FOTA_SUPER_BLOCK_HEADER_V01");
      EXPECT_EQ(Slice(head, 31, kPage), Slice(headImg, 31, kPage));  // byte 31 and the spare kept

      const Bytes space = d.Page(i, sb, 1);
      const Space sp = ReadSpace(space);
      EXPECT_EQ(sp.count, 3u);
      EXPECT_EQ(sp.extents[0], (std::array<uint32_t, 3>{x(100), x(104), x(100) + 9}));
      EXPECT_EQ(sp.extents[1], (std::array<uint32_t, 3>{x(120), x(122), x(122)}));
      EXPECT_EQ(sp.extents[2], (std::array<uint32_t, 3>{x(130), x(131), x(131)}));
      for (uint32_t e = 3; e < 14; ++e) EXPECT_EQ(sp.extents[e], (std::array<uint32_t, 3>{0, 0, 0})) << e;
      EXPECT_EQ(sp.slot, Bytes(16, 0xFF));
      EXPECT_TRUE(sp.zeros);
      EXPECT_TRUE(sp.sumOk);
      EXPECT_EQ(Slice(space, 0, 4), Slice(ImagePage(d, 50, 1), 0, 4));
      SpareCheck sc = CheckSpare(space, 2048, v, false);
      EXPECT_TRUE(sc.codes);
      EXPECT_TRUE(sc.sum);

      const Bytes tag = d.Page(i, sb, 2), tagImg = ImagePage(d, 50, 2);
      const auto rec = ReadList(tag);
      EXPECT_EQ(rec[0].start, x(100));
      EXPECT_EQ(rec[0].tag, "RESB");
      EXPECT_EQ(rec[1].start, x(120));
      EXPECT_EQ(rec[1].tag, "ENFB");
      EXPECT_EQ(rec[2].start, x(130));
      EXPECT_EQ(rec[2].tag, std::string(tagImg.begin() + 44, tagImg.begin() + 48));  // MRFlag 3
      for (uint32_t j = 3; j < 10; ++j) EXPECT_EQ(rec[j].start, 0u);
      EXPECT_EQ(Slice(tag, 0, 8), Slice(tagImg, 0, 8));
      EXPECT_EQ(Le32(&tag[160]), 3u);
      EXPECT_TRUE(CheckSpare(tag, 2048, v, false).codes);

      // Partition 4's list: its blocks 121, 122 and then 123, which lies in the gap.
      const Bytes l4 = d.Page(i, x(120), 0);
      EXPECT_EQ(Le32(&l4[0]), x(121));
      EXPECT_EQ(Le32(&l4[4]), x(122));
      EXPECT_EQ(Le32(&l4[8]), kNo);

      const Bytes h = d.Page(i, G(B, 200, 0), 0), hImg = ImagePage(d, 205, 0);
      EXPECT_EQ(Le32(&h[64]), 12u + uint32_t(std::count_if(B.begin(), B.end(), [](uint32_t b) { return b >= 200; })));
      sc = CheckSpare(h, 2048, v, true);
      EXPECT_TRUE(sc.codes);
      if (v == 2) {
        EXPECT_EQ(Slice(h, 2048 + 32, kPage), Slice(hImg, 2048 + 32, kPage));  // only chunks 0 and 1
        EXPECT_EQ(Slice(h, 2048, 2056), Slice(hImg, 2048, 2056));
      } else {
        EXPECT_EQ(sc.value, Le32(&h[64]));
      }
    }
  }
}

TEST(MtkFdm45, FileTransModeAndFotaWithoutReserves) {
  for (uint32_t feature : {1u, 0u}) {
    SCOPED_TRACE(feature);
    SchemeDriver d;
    std::vector<Part> t = {{0, 4, 1, 0, 0}, {4, 2, 1, 1, 0}, {6, 3, 1, 2, 0}, {9, 3, 1, 3, 0}, {16, 256, 0, 0, 0}};
    Table(d, t, true);
    d.host.SettingSet("Version", 1);
    d.host.SettingSet("Feature set", feature);
    Image(d, 16 + 1, {});
    d.FactoryBad(2, 5);
    d.Start(157);
    ASSERT_TRUE(d.DeviceSet());
    d.Program();
    EXPECT_TRUE(d.Verify().empty());
    for (uint32_t j = 0; j < 16; ++j) EXPECT_EQ(Phys(d.Scheme(), j)[2], G({5}, 0, j)) << j;
    const uint32_t b4 = G({5}, 0, 4);
    if (feature == 1) {  // the partition list, tags by MRFlag, a u32 count
      const Bytes list = d.Page(2, b4, 63), img = ImagePage(d, 4, 63);
      const auto rec = ReadList(list);
      EXPECT_EQ(rec[0].tag, "ENFB");
      EXPECT_EQ(rec[1].tag, "RESB");
      EXPECT_EQ(rec[2].tag, std::string(img.begin() + 44, img.begin() + 48));
      EXPECT_EQ(rec[2].start, G({5}, 0, 9));
      EXPECT_EQ(Le32(&list[160]), 3u);
      EXPECT_EQ(d.Page(2, b4, 0).size(), kPage);
    } else {  // the skip layout and the super block pages
      const Bytes head = d.Page(2, b4, 0);
      EXPECT_EQ(std::string(head.begin(), head.begin() + 8), "MTK_FOTA");
      EXPECT_EQ(ReadSpace(d.Page(2, b4, 1)).count, 2u);
      EXPECT_EQ(d.Page(2, b4, 63), ImagePage(d, 4, 63));
    }
  }
}

TEST(MtkFdm45, PackedPartitionPastItsReserveFailsItsSocket) {
  SchemeDriver d;
  Table(d, kFota, true);
  d.host.SettingSet("Version", 1);
  d.host.SettingSet("Feature set", 0);
  Image(d, 206, {0, 1, 2, 3, 4});
  for (uint32_t b = 101; b < 107; ++b) d.FactoryBad(1, b);  // partition 3's 5 blocks reach 110
  d.host.MisComparePolicySet(sim::SimHost::MisComparePolicy::kContinue);
  d.Start(157);
  d.DeviceSet();
  EXPECT_THAT(d.host.EventLog(), Contains("Partition 3 runs past its Max blocks on DUT3 \n"));
  EXPECT_EQ(Phys(d.Scheme(), 0)[1], kNo);
  EXPECT_EQ(Phys(d.Scheme(), 120)[0], 110u);
  d.Program();
  EXPECT_TRUE(d.Verify().empty());
}

TEST(MtkFdm45, RefusedTables) {
  struct Case {
    std::vector<Part> table;
    const char* text;
  };
  const std::vector<Case> cases = {
      {{{0, 4, 1, 0, 0}, {4, 2, 1, 0, 0}, {6, 2, 2, 0, 0}, {16, 256, 0, 0, 0}}, "CodeFlag 2 of partition 3"},
      {{{0, 4, 1, 0, 0}, {4, 2, 1, 0, 0}, {6, 4, 1, 0, 5}, {8, 2, 1, 0, 0}, {16, 256, 0, 0, 0}},
       "partitions 3 and 4 overlap"},
      {{{0, 4, 1, 0, 0}, {4, 2, 1, 0, 0}, {6, 4, 1, 0, 5}, {kNo, 2, 1, 0, 0}, {16, 256, 0, 0, 0}},
       "partition 4 is unused in the packed area"},
      {{{0, 4, 1, 0, 0}, {4, 2, 1, 0, 0}, {6, 4, 1, 0, 5}, {12, 8, 1, 0, 0}, {16, 256, 0, 0, 0}},
       "partition 4 passes the file-system start"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    SchemeDriver d;
    Table(d, c.table, true);
    d.host.SettingSet("Version", 1);
    d.host.SettingSet("Feature set", 0);
    try {
      d.Start(157);
      ADD_FAILURE() << "no refusal";
    } catch (const sim::HostError& e) {
      EXPECT_EQ(e.code, 553u);
      EXPECT_THAT(e.text, HasSubstr(c.text));
    }
  }
  SchemeDriver d;
  Table(d, {{0, 4, 1, 0, 0}, {16, 256, 0, 0, 0}}, true);
  d.host.SettingSet("Version", 1);
  try {
    d.Start(157);
    ADD_FAILURE();
  } catch (const sim::HostError& e) {
    EXPECT_EQ(e.text, "Missing parameter: Feature set");
  }
}

// The FMD5 table page and the extended header, each part in the page that holds it.
TEST(MtkFdmLayout, TablePiecesInTheirPages) {
  const uint8_t entry[2] = {0x34, 0x12}, counter[2] = {0x78, 0x56};
  // A 4,096-byte table: data block 1500's u16 at page 1 bytes 952-953, the counters from 4080.
  Bytes p0(2048, 0xFF), p1(2048, 0xFF);
  bbmformat::MtkMapTablePut(p0.data(), 2048, 0, 4096, 1500, 2, entry, counter);
  bbmformat::MtkMapTablePut(p1.data(), 2048, 1, 4096, 1500, 2, entry, counter);
  EXPECT_EQ(p0, Bytes(2048, 0xFF));
  EXPECT_EQ(Le16(&p1[952]), 0x1234u);
  EXPECT_EQ(Le16(&p1[4080 - 2048 + 4]), 0x5678u);
  // Counters of a 2,058-byte table cross the page end: group 2 in page 0, group 3 in page 1.
  for (uint32_t g : {2u, 3u}) {
    Bytes a(2048, 0xFF), b(2048, 0xFF);
    bbmformat::MtkMapTablePut(a.data(), 2048, 0, 2058, 5, g, entry, counter);
    bbmformat::MtkMapTablePut(b.data(), 2048, 1, 2058, 5, g, entry, counter);
    const uint32_t at = 2058 - 16 + 2 * g;
    EXPECT_EQ(Le16(at < 2048 ? &a[at] : &b[at - 2048]), 0x5678u) << g;
    EXPECT_EQ(Le16(&a[10]), 0x1234u);
  }
  // The header at 2000 of 2,048-byte pages: 48 bytes in page 0, 80 in page 1.
  uint8_t hdr[128];
  for (uint32_t k = 0; k < 128; ++k) hdr[k] = uint8_t(k + 1);
  EXPECT_TRUE(bbmformat::MtkExHeaderPage(2048, 2000, 0));
  EXPECT_TRUE(bbmformat::MtkExHeaderPage(2048, 2000, 1));
  EXPECT_FALSE(bbmformat::MtkExHeaderPage(2048, 100, 1));
  Bytes q0(2048, 0), q1(2048, 0);
  bbmformat::MtkExHeaderPut(q0.data(), 2048, 2000, 0, hdr);
  bbmformat::MtkExHeaderPut(q1.data(), 2048, 2000, 1, hdr);
  EXPECT_EQ(q0[2000], 1);
  EXPECT_EQ(q0[2047], 48);
  EXPECT_EQ(q1[0], 49);
  EXPECT_EQ(q1[79], 128);
  EXPECT_EQ(q1[80], 0);
}

}  // namespace
