// MediaTek ZPH schemes 178 and 185 on the contract driver: layouts 3, 2 and
// 1, FMD4 regions and FMD5 regions with replacements, x8 and x16; every
// generated page decoded by readers written from the page tables, the code
// area and the file system placed as the rules say, and the refusals.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "tests/ffs/mtk_reader.h"
#include "tests/support/MtkImageBuilder.h"
#include "tests/support/SchemeDriver.h"

namespace {

using ::testing::Contains;
using ::testing::HasSubstr;
using namespace mtktest;
using testsupport::Geometry;
using testsupport::MtkFmd5RegionDesc;
using testsupport::MtkImageBuilder;
using testsupport::SchemeDriver;

// One row of the partition table, in blocks. attr is a bit mask: the tests use 0x01 for a record
// tagged ENFB, 0x04 for the file-system partition, 0x10 for a U-Image, 0x40 for a rotated
// partition and 0x80 for a B-Image. A nonzero max reserves that many blocks from the start, while
// 0 leaves the reserve equal to size.
struct Part {
  uint32_t start, size, attr, max;
};

// Writes one group of keys per row, so row 3 becomes "MTK Partition 3 Start" and so on. Nothing is
// erased: a shorter table written over a longer one would leave the old rows behind, so each test
// calls this on a fresh driver and changes single keys afterwards.
void Table(SchemeDriver& d, const std::vector<Part>& parts) {
  d.host.SettingSet("Max Partitions", uint32_t(parts.size()));
  for (uint32_t n = 0; n < parts.size(); ++n) {
    const std::string k = "MTK Partition " + std::to_string(n) + " ";
    d.host.SettingSet(k + "Start", parts[n].start);
    d.host.SettingSet(k + "Size", parts[n].size);
    d.host.SettingSet(k + "Attribute", parts[n].attr);
    d.host.SettingSet(k + "Max Blks", parts[n].max);
  }
}

// Deterministic fill that tells blocks and offsets apart. The k * 7 term repeats after 256 bytes,
// so k >> 8 shifts each following stretch by one: block 2 has 22 at offset 0 and 23 at offset 256.
// The cast keeps the low 8 bits, so blocks 256 apart hold the same bytes.
void Fill(uint32_t blk, uint8_t* b, uint64_t bytes) {
  for (uint64_t k = 0; k < bytes; ++k) b[k] = uint8_t(blk * 11 + k * 7 + (k >> 8));
}

// Gives the builder the same Fill that Load uses, so a block the builder has edited differs from
// the plain image just where it was edited. The lambda copies bytes because it must stay valid
// after this function has returned.
MtkImageBuilder Builder(const SchemeDriver& d, bool wide = false) {
  const uint64_t bytes = d.geo.BlockBytes();
  return MtkImageBuilder(
      d.geo.MainBytes(), d.geo.PageBytes() - d.geo.MainBytes(), d.geo.pages,
      [bytes](uint32_t b, uint8_t* p) { Fill(b, p, bytes); }, wide);
}

// Lays the builder's edited blocks over the plain fill. Blocks() is read here once, so edits must
// be finished before this call, and Load must come before Start, which already judges the image
// contents.
void Load(SchemeDriver& d, const MtkImageBuilder& b) {
  const uint64_t bytes = d.geo.BlockBytes();
  d.ImageFill([bytes](uint32_t blk, uint8_t* p) { Fill(blk, p, bytes); });
  for (const auto& [blk, data] : b.Blocks()) d.ImageBlockSet(blk, data);
}

// Cuts one raw page, main and spare together, out of an image block. With 2112-byte pages, page 63
// is bytes 133056 up to but not including 135168.
Bytes ImagePage(const SchemeDriver& d, uint32_t blk, uint32_t page) {
  const Bytes b = d.ImageBlock(blk);
  const uint32_t n = d.geo.PageBytes();
  return Bytes(b.begin() + page * n, b.begin() + (page + 1) * n);
}
Bytes Slice(const Bytes& b, size_t from, size_t to) { return Bytes(b.begin() + from, b.begin() + to); }
// Swaps the two bytes of each 16-bit word so that x16 pages can go through the same readers as x8
// pages. Applying it twice restores the input, and an odd last byte would stay in place.
Bytes Unswap(Bytes b) {
  for (size_t k = 0; k + 1 < b.size(); k += 2) std::swap(b[k], b[k + 1]);
  return b;
}
// Translates a logical block for the four sockets at once and picks one result, so dut must be 0
// to 3. An unmapped block is expected to read as kNo.
uint32_t Phys(BadBlockMgr* s, uint32_t log, uint32_t dut) {
  uint32_t p[4];
  s->BlockNumTranslate(log, p);
  return p[dut];
}

// Layout 3 with FMD4: two header blocks, a partition list, block lists from
// partition 2, two FS regions from physical 64.
TEST(MtkZph, ListLayoutWithFmd4Regions) {
  SchemeDriver d;
  const uint64_t blockBytes = d.geo.BlockBytes();
  d.host.SettingSet("FMD Version", 0x400);
  d.host.SettingSet("ECC Version", 1);
  d.host.SettingSet("Feature set", 3);
  d.host.SettingSet("FielSystem Start Block", 40);
  d.host.SettingSet("FielSystem Start Physical Block", 64);
  // From physical 64, 600 blocks hold two whole 256-block regions, 64 to 319 and 320 to 575. The
  // 88 blocks left over form no third region.
  d.host.SettingSet("FileSystem Physical number of Blocks", 600);
  // This FMD4 offset counts whole raw blocks including spare bytes, unlike Fmd5Job::kMapOffset,
  // which counts main data alone.
  d.host.SettingSet("Map Table Offset", uint32_t(48 * blockBytes));
  Table(d, {{2, 4, 0, 0}, {6, 4, 0x01, 0}, {10, 6, 0x01, 0}, {20, 4, 0x0A, 0}});
  MtkImageBuilder b = Builder(d);
  // The six entries belong to logical blocks 40 to 45. Numbers 0 to 2 are expected in the first
  // region and 244 to 246 in the second, so 244 is the second region's first data number.
  b.Placement(48 * blockBytes, {0, 1, 2, 244, 245, 246}, true);
  Load(d, b);
  // One situation per socket: no bad block, one in the code area, two in the first region
  // including its very first block, and one in the second region.
  const std::vector<std::set<uint32_t>> bad = {{}, {3}, {64, 70}, {330}};
  for (uint32_t i = 0; i < 4; ++i)
    for (uint32_t x : bad[i]) d.FactoryBad(i, x);
  d.Start(178);
  ASSERT_TRUE(d.DeviceSet());
  d.Program();
  EXPECT_TRUE(d.Verify().empty());
  // The last page of logical block 47, directly in front of the placement table in block 48. The
  // region headers take their first 64 bytes from it.
  const Bytes pattern = ImagePage(d, 47, 63);
  for (uint32_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const auto& B = bad[i];
    auto x = [&](uint32_t log) { return Phys(d.Scheme(), log, i); };
    EXPECT_EQ(x(0), kNo);
    EXPECT_EQ(x(1), kNo);
    // The two header blocks are not programmed, so the code area moves down by two: logical 2
    // takes the first good block.
    for (uint32_t j = 2; j < 40; ++j) EXPECT_EQ(x(j), G(B, 0, j - 2)) << j;
    for (uint32_t l = 0; l < 3; ++l) EXPECT_EQ(x(40 + l), G(B, 64, l + 1));
    for (uint32_t l = 0; l < 3; ++l) EXPECT_EQ(x(43 + l), G(B, 320, l + 1));
    EXPECT_EQ(x(46), G(B, 64, 0));
    EXPECT_EQ(x(47), G(B, 320, 0));
    EXPECT_EQ(x(48), kNo);

    const Bytes boot = d.Page(i, x(2), 0);
    // The block numbers are repeated in eight 64-byte copies, so copy 1 has them at 114, 118 and
    // 120. Partition 0 covers blocks 2 to 5, which makes x(5) its last block.
    for (uint32_t k = 0; k < 8; ++k) {
      EXPECT_EQ(Le16(&boot[64 * k + 50]), x(3));
      EXPECT_EQ(Le16(&boot[64 * k + 54]), x(5));
      EXPECT_EQ(Le16(&boot[64 * k + 56]), 0u);
    }
    EXPECT_TRUE(CheckSpare(boot, 2048, 1, false).sum);

    const Bytes list = d.Page(i, x(6), 63);
    const auto rec = ReadList(list);
    EXPECT_EQ(rec[0].start, x(20));  // partition 3's bit 3 puts its start into the first record
    EXPECT_EQ(rec[1].start, x(10));
    EXPECT_EQ(rec[2].start, x(20));
    EXPECT_EQ(rec[3].start, 0u);
    // The tag follows bit 0 of the attribute. Record 0 keeps partition 1's ENFB although its start
    // now comes from partition 3, whose 0x0A lacks bit 0 and gives RESB in record 2.
    EXPECT_EQ(rec[0].tag, "ENFB");
    EXPECT_EQ(rec[2].tag, "RESB");
    EXPECT_EQ(Le32(&list[160]), 3u);
    EXPECT_TRUE(CheckSpare(list, 2048, 1, false).codes);

    const Bytes l2 = d.Page(i, x(10), 0);
    // The list begins with the partition's second block and runs one entry beyond its end: entry 5
    // is block 16, which is mapped here because the code area has no gaps.
    for (uint32_t e = 0; e < 6; ++e) EXPECT_EQ(Le32(&l2[4 * e]), x(11 + e));
    EXPECT_EQ(d.Page(i, x(6), 0), ImagePage(d, 6, 0));  // partition 1: no block list in layout 3

    for (uint32_t r = 0; r < 2; ++r) {
      const uint32_t from = 64 + 256 * r;
      // The header value is 12 plus the bad blocks inside this region. Socket 2 gives 14 for the
      // first region (64 and 70), socket 3 gives 13 for the second (330), and the rest stay at 12.
      const uint32_t v =
          12 + uint32_t(std::count_if(B.begin(), B.end(), [&](uint32_t q) { return q >= from && q < from + 256; }));
      const Bytes h = d.Page(i, x(46 + r), 0);
      EXPECT_EQ(Le32(&h[64]), v);
      EXPECT_EQ(Le32(&h[320]), v);
      EXPECT_EQ(Slice(h, 0, 64), Slice(pattern, 0, 64));  // the pattern page, not the block's own
      const SpareCheck sc = CheckSpare(h, 2048, 1, true, 4);
      EXPECT_TRUE(sc.codes);
      EXPECT_EQ(sc.value, v);
    }
  }
}

// Layout 2 on x8 and x16: the plain skip up to partition 3, partitions 3-4
// packed, the super block pages on partition 1.
TEST(MtkZph, SuperBlockLayoutOnBothWidths) {
  for (uint8_t width : {8, 16}) {
    SCOPED_TRACE(int(width));
    // The x16 geometry is given in words: 1024 + 32 words are the same 2048 + 64 bytes as on x8.
    // Both runs therefore share the byte offsets and the main size passed to CheckSpare.
    SchemeDriver d(width == 8 ? Geometry::Of(4096, 64, 2048, 64) : Geometry::Of(4096, 64, 1024, 32, 16));
    d.host.SettingSet("FMD Version", 0x400);
    d.host.SettingSet("ECC Version", 2);
    d.host.SettingSet("Feature set", 2);
    d.host.SettingSet("FielSystem Start Block", kNo);
    Table(d, {{0, 4, 0, 0}, {4, 3, 0x01, 0}, {7, 3, 0x02, 0}, {12, 4, 0x01, 6}, {20, 3, 0x00, 0}});
    Load(d, Builder(d, width == 16));
    const std::vector<std::set<uint32_t>> bad = {{}, {1}, {10, 13}, {12}};
    for (uint32_t i = 0; i < 4; ++i)
      for (uint32_t q : bad[i]) d.FactoryBad(i, q);
    d.Start(178);
    ASSERT_TRUE(d.DeviceSet());
    d.Program();
    EXPECT_TRUE(d.Verify().empty());
    for (uint32_t i = 0; i < 4; ++i) {
      SCOPED_TRACE(i);
      const auto& B = bad[i];
      auto x = [&](uint32_t log) { return Phys(d.Scheme(), log, i); };
      for (uint32_t j = 0; j < 12; ++j) EXPECT_EQ(x(j), G(B, 0, j));
      // Partition 3 follows directly on partition 2, ignoring the logical gap. Without bad blocks
      // x(9) is 9, so partition 3 takes 10 to 13. Its reserve of 6 ends at 15 and partition 4
      // starts at 16, although partition 3 has just 4 blocks of data.
      for (uint32_t j = 0; j < 4; ++j) EXPECT_EQ(x(12 + j), G(B, x(9) + 1, j));
      for (uint32_t j = 0; j < 3; ++j) EXPECT_EQ(x(20 + j), G(B, x(12) + 6, j));
      // Logical 16 to 19 belong to no partition and come after packing has begun, so they must
      // stay unmapped.
      EXPECT_EQ(x(16), kNo);
      auto page = [&](uint32_t blk, uint32_t p) { return width == 16 ? Unswap(d.Page(i, blk, p)) : d.Page(i, blk, p); };
      auto image = [&](uint32_t blk, uint32_t p) {
        return width == 16 ? Unswap(ImagePage(d, blk, p)) : ImagePage(d, blk, p);
      };
      const Bytes head = page(x(4), 0);
      EXPECT_EQ(std::string(head.begin(), head.begin() + 31), "MTK_FOTA_SUPER_BLOCK_HEADER_V01");
      // The 31 characters are written without a terminator, and everything behind them, the spare
      // included, stays as the image has it.
      EXPECT_EQ(Slice(head, 31, head.size()), Slice(image(4, 0), 31, head.size()));
      const Bytes space = page(x(4), 1);
      const Space sp = ReadSpace(space);
      EXPECT_EQ(sp.count, 3u);
      EXPECT_EQ(sp.extents[0], (std::array<uint32_t, 3>{x(7), x(9), x(9)}));
      // An extent is first block, last block and end of the reserve. Partition 3 has max 6, so its
      // reserve ends at start + 5; with max 0 the last two numbers are equal.
      EXPECT_EQ(sp.extents[1], (std::array<uint32_t, 3>{x(12), x(15), x(12) + 5}));
      EXPECT_EQ(sp.extents[2], (std::array<uint32_t, 3>{x(20), x(22), x(22)}));
      EXPECT_EQ(sp.extents[3], (std::array<uint32_t, 3>{0, 0, 0}));
      EXPECT_TRUE(sp.sumOk);
      EXPECT_TRUE(CheckSpare(space, 2048, 2, false).codes);
      const auto rec = ReadList(page(x(4), 2));
      EXPECT_EQ(rec[0].start, x(7));
      EXPECT_EQ(rec[0].tag, "RESB");
      EXPECT_EQ(rec[1].tag, "ENFB");
      EXPECT_EQ(rec[3].start, 0u);
      EXPECT_EQ(Le32(&page(x(4), 2)[160]), 3u);
      const Bytes l3 = page(x(12), 0);
      EXPECT_EQ(Le32(&l3[0]), x(13));
      EXPECT_EQ(Le32(&l3[8]), x(15));
      EXPECT_EQ(Le32(&l3[12]), kNo);  // block 16 lies in the gap
      EXPECT_TRUE(CheckSpare(l3, 2048, 2, false).codes);
    }
  }
}

// Layout 1 with FMD5: two regions in one disk, a bad home replaced through a
// bad reserved entry, the mapping-table block below the group-1 tail, the
// extended header over a page end, and the mapping-table pages.
struct Fmd5Job {
  SchemeDriver d;
  static constexpr uint32_t kMapOffset = 30u * 64 * 2048;  // main-data offset: block 30
  Fmd5Job(uint32_t id, const std::vector<Part>& parts, const std::vector<std::set<uint32_t>>& bad,
          const Geometry& g = Geometry())
      : d(g) {
    d.host.SettingSet("FMD Version", 0x500);
    d.host.SettingSet("ECC Version", 1);
    d.host.SettingSet("Feature set", 1);
    // Two block numbers packed in one word: block 3 in the low half and block 4 in the high half.
    // Both carry the extended header.
    d.host.SettingSet("Ex-Header Block", 4u << 16 | 3u);
    // The header is 128 bytes long, so from 2000 it fills the last 48 bytes of page 0 and the
    // first 80 of page 1.
    d.host.SettingSet("Ex-Header Addr", 2000);
    d.host.SettingSet("Map Table Offset", kMapOffset);
    Table(d, parts);
    MtkImageBuilder b = Builder(d);
    std::vector<uint32_t> map;
    for (uint32_t k = 0; k < 60; ++k) map.push_back(k);
    b.MapTable(kMapOffset, map);
    // Two leading blocks, two groups, 10 data blocks, reserved entries from index 20 on, and a
    // 4096-byte mapping table, which takes two pages. With the table block the region covers 100 +
    // 2 + 1 + 10, so the next one starts at 113.
    MtkFmd5RegionDesc r0{2, 2, 10, 20, 4096, {}};
    // An entry holds the block number above bit 8 and the group in the low byte. Even blocks fall
    // into group 0 and odd ones into group 1, so a replacement for an even block must also be
    // even.
    for (uint32_t e = 0; e < 40; ++e) r0.table.push_back((200 + e) << 8 | (e % 2));
    b.Fmd5Region(100, r0);
    // One leading block, the table block and 5 data blocks: 113 + 1 + 1 + 5 = 120, exactly the end
    // of partition 5. Its 26-byte table is the smallest accepted for 5 data blocks.
    MtkFmd5RegionDesc r1{1, 1, 5, 10, 26, {}};
    for (uint32_t e = 0; e < 20; ++e) r1.table.push_back((300 + e) << 8);
    b.Fmd5Region(113, r1);
    Load(d, b);
    for (uint32_t i = 0; i < 4; ++i)
      for (uint32_t q : bad[i]) d.FactoryBad(i, q);
    // Start reads the settings and the image, so it comes last. Tests that change host policy do
    // so after construction and before DeviceSet.
    d.Start(id);
  }
};

const std::vector<Part> kLayout1 = {{0, 2, 0, 0},    {2, 3, 0, 0},     {5, 2, 0, 0},
                                    {8, 3, 0x01, 0}, {11, 4, 0x01, 0}, {100, 20, 0x04, 0}};

TEST(MtkZph, Fmd5RegionsAndExtendedHeader) {
  for (uint32_t id : {178u, 185u}) {
    SCOPED_TRACE(id);
    const std::vector<std::set<uint32_t>> bad = {{}, {200, 220}, {1}, {238}};
    Fmd5Job j(id, kLayout1, bad);
    SchemeDriver& d = j.d;
    ASSERT_TRUE(d.DeviceSet());
    d.Program();
    EXPECT_TRUE(d.Verify().empty());
    for (uint32_t i = 0; i < 4; ++i) {
      SCOPED_TRACE(i);
      const auto& B = bad[i];
      auto x = [&](uint32_t log) { return Phys(d.Scheme(), log, i); };
      // Partition 0 skips; the others take the map table's entries from the one after its last block.
      EXPECT_EQ(x(0), G(B, 0, 0));
      EXPECT_EQ(x(1), G(B, 0, 1));
      // The image's map table is the identity, so entry t is simply block t and bad ones are
      // passed over. Logical 7 lies between partitions and uses up no entry: without bad blocks, 6
      // maps to 6 and 8 to 7.
      uint32_t t = x(1) + 1;
      for (uint32_t log : {2u, 3u, 4u, 5u, 6u, 8u, 9u, 10u, 11u, 12u, 13u, 14u}) {
        while (B.count(t)) ++t;
        EXPECT_EQ(x(log), t) << log;
        ++t;
      }
      EXPECT_EQ(x(100), kNo);
      EXPECT_EQ(x(101), kNo);
      EXPECT_EQ(x(103), i == 1 ? 222u : 200u);  // home bad, reserved 220 bad, 222 good
      EXPECT_EQ(x(104), 201u);
      EXPECT_EQ(x(102), i == 3 ? 236u : 238u);  // the highest good group-0 entry
      EXPECT_EQ(x(115), 300u);
      EXPECT_EQ(x(114), 319u);

      // Mapping-table pages 0 and 1 of region 0, page 2 the image's.
      const Bytes m0 = d.Page(i, x(102), 0), m1 = d.Page(i, x(102), 1);
      if (i == 1) {
        // The table stores the index within the group. Group 0 holds the even blocks from 200, so
        // 222 has index 11. At offset 4080, 16 bytes before the end of the 4096-byte table, stands
        // 12, one past the entry just used.
        EXPECT_EQ(Le16(&m0[0]), 11u);
        EXPECT_EQ(Le16(&m1[4080 - 2048]), 12u);
      } else {
        // Without a replaced block the main data must equal the image. The spare is left out of
        // this comparison.
        EXPECT_EQ(Slice(m0, 0, 2048), Slice(ImagePage(d, 102, 0), 0, 2048));
      }
      EXPECT_TRUE(CheckSpare(m1, 2048, 1, true, 4).codes);
      EXPECT_EQ(Slice(m1, 2048 + 4, 2048 + 8), Slice(ImagePage(d, 102, 1), 2048 + 4, 2048 + 8));  // no value
      EXPECT_EQ(d.Page(i, x(102), 2), ImagePage(d, 102, 2));

      // Extended header: X of partition 1's blocks (map-table indices) at words 8-10 and 18.
      Bytes hdr = Slice(ImagePage(d, 3, 0), 2000, 2048);
      const Bytes tail = Slice(ImagePage(d, 3, 1), 0, 80);
      hdr.insert(hdr.end(), tail.begin(), tail.end());
      // Header word 8 is at byte 32, which is page offset 2032 and still on page 0. Word 18 is at
      // byte 72, that is offset 24 of page 1, so the patch touches both pages.
      for (uint32_t n = 0; n < 3; ++n) PutLe32(&hdr[32 + 4 * n], x(2 + n));
      PutLe32(&hdr[72], x(4));
      for (uint32_t blk : {3u, 4u}) {
        const Bytes p0 = d.Page(i, x(blk), 0), p1 = d.Page(i, x(blk), 1);
        Bytes got = Slice(p0, 2000, 2048);
        got.insert(got.end(), p1.begin(), p1.begin() + 80);
        // Scheme 178 must write block 3's patched header into block 4 as well, whose own image
        // bytes differ. For 185 the test checks the header in block 3 alone.
        if (id == 178 || blk == 3) {
          EXPECT_EQ(got, hdr) << blk;
        }
        EXPECT_EQ(Slice(p1, 80, 2048), Slice(ImagePage(d, blk, 1), 80, 2048));
        EXPECT_TRUE(CheckSpare(p1, 2048, 1, false).sum);
      }
      uint32_t xr = 0;
      for (uint32_t w = 0; w < 32; ++w) xr ^= Le32(&hdr[4 * w]);
      const Bytes boot = d.Page(i, x(0), 0);
      // The header's 32 patched words are XORed together and folded into the boot page's word at
      // 24. The sum must be taken after the block numbers were put in, or it would not match the
      // programmed header.
      EXPECT_EQ(Le32(&boot[24]), Le32(&ImagePage(d, 0, 0)[24]) ^ xr);
      EXPECT_EQ(Le16(&boot[50]), x(1));
      EXPECT_EQ(Le16(&boot[52]), 0u);

      // Space page (partitions 3-16) and list page (2-11, first start 0) on partition 2.
      const Space sp = ReadSpace(d.Page(i, x(5), 1));
      EXPECT_EQ(sp.count, 2u);
      EXPECT_EQ(sp.extents[0], (std::array<uint32_t, 3>{x(8), x(10), x(10)}));
      EXPECT_EQ(sp.extents[1], (std::array<uint32_t, 3>{x(11), x(14), x(14)}));
      EXPECT_EQ(sp.slot, Bytes(16, 0xFF));
      const Bytes listPage = d.Page(i, x(5), 2);
      const auto rec = ReadList(listPage);
      EXPECT_EQ(rec[0].start, 0u);
      EXPECT_EQ(rec[1].start, x(8));
      EXPECT_EQ(rec[2].start, x(11));
      EXPECT_EQ(rec[3].start, 0u);
      EXPECT_EQ(Le32(&listPage[160]), 3u);
      // Partition 4's list: X(12..15), 15 outside every partition.
      const Bytes l4 = d.Page(i, x(11), 0);
      EXPECT_EQ(Le32(&l4[0]), x(12));
      EXPECT_EQ(Le32(&l4[12]), kNo);
      EXPECT_EQ(d.Page(i, x(8), 0), ImagePage(d, 8, 0));  // partition 3: below the list start
    }
  }
}

// V306: U-Image and B-Image, the rotated partition, and records per device set.
TEST(MtkZphV306, ImagesRotationAndFreshRecords) {
  const std::vector<Part> parts = {{0, 2, 0, 0},     {2, 3, 0, 0},     {5, 2, 0, 0},
                                   {8, 2, 0, 0},     {10, 4, 0x40, 0}, {14, 2, 0x10, 0},
                                   {16, 2, 0x01, 0}, {18, 2, 0x80, 0}, {100, 20, 0x04, 0}};
  Geometry g;
  g.badMax = 1;  // one record per socket: records kept from the first set would overflow the second
  Fmd5Job j(185, parts, {{}, {200}, {}, {}}, g);
  SchemeDriver& d = j.d;
  ASSERT_TRUE(d.DeviceSet());
  d.Program();
  EXPECT_TRUE(d.Verify().empty());
  const uint32_t i = 0;
  auto x = [&](uint32_t log) { return Phys(d.Scheme(), log, i); };
  // Partition 4 on entries t..t+3, rotated: Start -> t+1, ..., last -> t.
  const uint32_t t = x(9) + 1;
  // With no bad block on socket 0, t is 9: logical 10, 11 and 12 go to 10, 11 and 12, while the
  // last one, 13, goes to 9. The next partition continues at 13.
  EXPECT_EQ(x(10), t + 1);
  EXPECT_EQ(x(12), t + 3);
  EXPECT_EQ(x(13), t);
  EXPECT_EQ(x(14), t + 4);
  const Bytes l4 = d.Page(i, x(10), 0);
  // The list follows logical order, so the rotation shows in it: 11, 12, 9 and then 13, the first
  // block of partition 5.
  for (uint32_t e = 0; e < 4; ++e) EXPECT_EQ(Le32(&l4[4 * e]), e < 3 ? x(11 + e) : x(14));
  // limit 7, U present (partition 5).
  const Bytes listPage = d.Page(i, x(5), 2), img = ImagePage(d, 5, 2);
  const auto rec = ReadList(listPage);
  EXPECT_EQ(rec[0].start, 0u);
  EXPECT_EQ(rec[1].start, x(8));
  EXPECT_EQ(rec[2].start, x(10));
  // Records are 16 bytes and start with partition 2, so bytes 48 to 63 belong to partition 5, the
  // U-Image.
  EXPECT_EQ(Slice(listPage, 48, 64), Slice(img, 48, 64));  // partition 5's record as the image has it
  EXPECT_EQ(rec[4].start, x(16));
  EXPECT_EQ(rec[5].start, 0u);
  // Partitions 2, 3, 4 and 6 are counted. The U-Image in between keeps its place but not its
  // count, and the B-Image ends the list.
  EXPECT_EQ(Le32(&listPage[160]), 4u);
  const Space sp = ReadSpace(d.Page(i, x(5), 1));
  EXPECT_EQ(sp.count, 3u);
  EXPECT_EQ(sp.extents[0][0], x(8));
  EXPECT_EQ(sp.extents[1][0], x(10));
  EXPECT_EQ(sp.extents[2], (std::array<uint32_t, 3>{0, 0, 0}));
  EXPECT_EQ(sp.extents[3][0], x(16));
  EXPECT_EQ(sp.extents[4], (std::array<uint32_t, 3>{0, 0, 0}));
  // Two pairs of first and last block: the U-Image in the first 8 bytes, the B-Image in the last
  // 8.
  EXPECT_EQ(Le32(&sp.slot[0]), x(14));
  EXPECT_EQ(Le32(&sp.slot[4]), x(15));
  EXPECT_EQ(Le32(&sp.slot[8]), x(18));
  EXPECT_EQ(Le32(&sp.slot[12]), x(19));
  // Socket 1 has 200 bad and 220 good, so the first reserved entry of group 0, index 10, is taken.
  EXPECT_EQ(Le16(&d.Page(1, Phys(d.Scheme(), 102, 1), 0)[0]), 10u);
  // A second device set starts with empty records.
  d.host.MisComparePolicySet(sim::SimHost::MisComparePolicy::kContinue);
  // The same bad home 200 must be replaced again by 220. A record left over from the first set
  // would already fill the single place that badMax allows.
  d.Erase();
  ASSERT_TRUE(d.DeviceSet());
  EXPECT_THAT(d.host.EventLog(), ::testing::Not(Contains(HasSubstr("Can not allocate"))));
  EXPECT_EQ(Phys(d.Scheme(), 103, 1), 220u);
}

TEST(MtkZph, RefusedSettingsAndImages) {
  // set spoils one thing in an otherwise valid setup, and text is a part of the expected message.
  // Cases run on scheme 178 unless they name another id.
  struct Case {
    const char* name;
    std::function<void(SchemeDriver&, MtkImageBuilder&)> set;
    const char* text;
    uint32_t id = 178;
  };
  auto base = [](SchemeDriver& d) {
    d.host.SettingSet("FMD Version", 0x500);
    d.host.SettingSet("ECC Version", 1);
    d.host.SettingSet("Feature set", 1);
    d.host.SettingSet("Ex-Header Block", 4u << 16 | 3u);
    d.host.SettingSet("Ex-Header Addr", 2000);
    d.host.SettingSet("Map Table Offset", Fmd5Job::kMapOffset);
    Table(d, kLayout1);
  };
  std::vector<uint32_t> map;
  for (uint32_t k = 0; k < 60; ++k) map.push_back(k);
  // Builds a one-table region whose 20 usual entries name blocks 200 to 219, all in group 0. For 5
  // data blocks 26 bytes is the least size accepted, 16 + 2 * 5, which is why 25 is refused. At
  // the other end 131073 is one byte more than a block's main data of 64 * 2048.
  auto region = [](uint32_t groups, uint32_t data, uint32_t entries, uint32_t size, uint32_t word0 = 2) {
    MtkFmd5RegionDesc r{word0, groups, data, data, size, {}};
    for (uint32_t e = 0; e < entries; ++e) r.table.push_back((200 + e) << 8);
    return r;
  };
  // Many cases sit right at a limit. 18 data blocks give 100 + 2 + 1 + 18 = 121, one past the disk
  // end at 120. A header at 131000 needs 128 bytes and passes 131072. The map table begins with
  // its count, so entry 1 is at offset 8.
  const std::vector<Case> cases = {
      {"no count", [&](SchemeDriver& d, MtkImageBuilder&) { d.host.SettingErase("Max Partitions"); },
       "Image Error: Number of Partitions set to 0."},
      {"17 partitions", [&](SchemeDriver& d, MtkImageBuilder&) { d.host.SettingSet("Max Partitions", 17); },
       "at most 16"},
      {"layout 0", [&](SchemeDriver& d, MtkImageBuilder&) { d.host.SettingSet("Feature set", 0); }, "layout 0"},
      {"FMD5 layout 3", [&](SchemeDriver& d, MtkImageBuilder&) { d.host.SettingSet("Feature set", 3); }, "FMD5"},
      {"missing key", [&](SchemeDriver& d, MtkImageBuilder&) { d.host.SettingErase("Ex-Header Addr"); },
       "Missing parameter: Ex-Header Addr"},
      {"U not last", [&](SchemeDriver& d, MtkImageBuilder&) { d.host.SettingSet("MTK Partition 3 Attribute", 0x10); },
       "U-Image is not the last code image"},
      {"map entry past D", [&](SchemeDriver&, MtkImageBuilder& b) { b.MainU32(Fmd5Job::kMapOffset + 8, 4096); },
       "Image Error: map table entry 1 names block 4096"},
      {"map table long", [&](SchemeDriver&, MtkImageBuilder& b) { b.MainU32(Fmd5Job::kMapOffset, 5000); },
       "more than the device's blocks"},
      {"GroupNum 0", [&](SchemeDriver&, MtkImageBuilder& b) { b.Fmd5Region(100, region(0, 5, 20, 26)); }, "GroupNum 0"},
      {"GroupNum 9", [&](SchemeDriver&, MtkImageBuilder& b) { b.Fmd5Region(100, region(9, 5, 20, 26)); }, "GroupNum 9"},
      {"past disk", [&](SchemeDriver&, MtkImageBuilder& b) { b.Fmd5Region(100, region(1, 18, 20, 52)); },
       "runs past its disk"},
      {"word 0 past", [&](SchemeDriver&, MtkImageBuilder& b) { b.Fmd5Region(100, region(1, 1, 20, 18, 19)); },
       "runs past its disk"},
      {"data > entries", [&](SchemeDriver&, MtkImageBuilder& b) { b.Fmd5Region(100, region(1, 10, 5, 36)); },
       "5 table entries for 10 data blocks"},
      {"T short", [&](SchemeDriver&, MtkImageBuilder& b) { b.Fmd5Region(100, region(1, 5, 20, 25)); },
       "mapping table of 25 bytes"},
      {"T past block", [&](SchemeDriver&, MtkImageBuilder& b) { b.Fmd5Region(100, region(1, 5, 20, 131073)); },
       "mapping table of 131073 bytes"},
      {"block past D",
       [&](SchemeDriver&, MtkImageBuilder& b) {
         MtkFmd5RegionDesc r = region(1, 5, 20, 26);
         // Entry 7 lies beyond the 5 data blocks, so unused and reserved entries must be checked
         // as well.
         r.table[7] = 5000u << 8;
         b.Fmd5Region(100, r);
       },
       "names block 5000"},
      {"group past GroupNum",
       [&](SchemeDriver&, MtkImageBuilder& b) {
         MtkFmd5RegionDesc r = region(2, 5, 20, 26);
         // Groups count from 0, so with two groups the number 3 is out of range.
         r.table[2] |= 3;
         b.Fmd5Region(100, r);
       },
       "data block 2 in group 3"},
      {"B not last", [&](SchemeDriver& d, MtkImageBuilder&) { d.host.SettingSet("MTK Partition 2 Attribute", 0x80); },
       "B-Image is not the last code image", 185},
      {"U without B", [&](SchemeDriver& d, MtkImageBuilder&) { d.host.SettingSet("MTK Partition 3 Attribute", 0x10); },
       "U-Image is not the last code image", 185},
      {"ex header past its block",
       [&](SchemeDriver& d, MtkImageBuilder&) { d.host.SettingSet("Ex-Header Addr", 131000); }, "extended header"},
      // The first FS partition ends the code area's deselected gaps.
      {"FS partition unused",
       [&](SchemeDriver& d, MtkImageBuilder&) { d.host.SettingSet("MTK Partition 5 Start", 0xFFFFFFFFu); },
       "file-system partition 5 is unused"},
      {"FS partition unused",
       [&](SchemeDriver& d, MtkImageBuilder&) { d.host.SettingSet("MTK Partition 5 Start", 0xFFFFFFFFu); },
       "file-system partition 5 is unused", 185},
      // The device size is not "unused": the super-block pages of partition 2 would go unwritten.
      {"start at the device size",
       [&](SchemeDriver& d, MtkImageBuilder&) { d.host.SettingSet("MTK Partition 2 Start", 4096); },
       "Partition Address exceeds device size."},
      {"start at the device size",
       [&](SchemeDriver& d, MtkImageBuilder&) { d.host.SettingSet("MTK Partition 2 Start", 4096); },
       "Partition Address exceeds device size.", 185},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SchemeDriver d;
    base(d);
    MtkImageBuilder b = Builder(d);
    b.MapTable(Fmd5Job::kMapOffset, map);
    // Two valid regions fill the disk exactly: 100 + 2 + 1 + 5 = 108, then 108 + 6 + 1 + 5 = 120.
    // Cases that overwrite the first leave the second in place.
    b.Fmd5Region(100, region(1, 5, 20, 26, 2));
    b.Fmd5Region(108, region(1, 5, 20, 26, 6));
    // The change must come after the valid setup and before Load, otherwise it would be
    // overwritten or would not reach the driver.
    c.set(d, b);
    Load(d, b);
    const auto t0 = std::chrono::steady_clock::now();
    // The refusal has to come from Start itself, before a device is set. Returning normally is a
    // failure, and an exception of another type is not caught here.
    try {
      d.Start(c.id);
      ADD_FAILURE() << "no refusal";
    } catch (const sim::HostError& e) {
      EXPECT_EQ(e.code, 553u);
      EXPECT_THAT(e.text, HasSubstr(c.text));
    }
    // Oversized counts and sizes must be rejected up front and not worked through first.
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(5));
  }
}

// Layout 1 with FMD4 and no FS partition: the 5-block shift from partition 3,
// every partition code; the U-Image slot of 178 and the B-Image slot of 185
// in layouts 1 and 2.
TEST(MtkZph, ShiftAndImageSlots) {
  struct Case {
    uint32_t id, feature;
    std::vector<Part> parts;
  };
  const std::vector<Case> cases = {
      {178, 1, {{0, 2, 0, 0}, {2, 3, 0, 0}, {5, 2, 0, 0}, {40, 3, 0, 0}, {43, 2, 0x10, 0}}},
      {185, 1, {{0, 2, 0, 0}, {2, 3, 0, 0}, {5, 2, 0, 0}, {40, 3, 0, 0}, {43, 2, 0x80, 0}}},
      {185, 2, {{0, 2, 0, 0}, {2, 3, 0, 0}, {5, 2, 0, 0}, {40, 3, 0, 0}, {43, 2, 0x80, 0}}},
      // A U-Image on partition 1, which has no record in the list page.
      {185, 1, {{0, 2, 0, 0}, {2, 3, 0x10, 0}, {5, 2, 0, 0}, {40, 3, 0, 0}, {43, 2, 0x80, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id * 10 + c.feature);
    SchemeDriver d;
    d.host.SettingSet("FMD Version", 0x400);
    d.host.SettingSet("ECC Version", 1);
    d.host.SettingSet("Feature set", c.feature);
    // Layout 1 expects the extended-header keys to be present, so they are written even though
    // they are zero here.
    d.host.SettingSet("Ex-Header Block", 0);
    d.host.SettingSet("Ex-Header Addr", 0);
    d.host.SettingSet("FielSystem Start Block", kNo);
    Table(d, c.parts);
    Load(d, Builder(d));
    // Block 41 lies below the shifted start of partition 3 in layout 1 and inside the partition in
    // layout 2, so it moves blocks in both.
    d.FactoryBad(2, 41);
    d.Start(c.id);
    ASSERT_TRUE(d.DeviceSet());
    d.Program();
    EXPECT_TRUE(d.Verify().empty());
    const std::set<uint32_t> B = {41};
    auto x = [&](uint32_t log) { return Phys(d.Scheme(), log, 2); };
    const uint32_t shift = c.feature == 1 ? 5 : 0;
    EXPECT_EQ(x(39), G(B, 0, 39));
    // In layout 1 logical 40 takes the good block with index 45, which is 46 because 41 is bad. In
    // layout 2 it stays at 40, and logical 44 moves to 45.
    EXPECT_EQ(x(40), G(B, 0, 40 + shift));
    EXPECT_EQ(x(44), G(B, 0, 44 + shift));
    // The space and list pages sit on partition 2 in layout 1 and on partition 1 in layout 2.
    const uint32_t sb = c.feature == 1 ? x(5) : x(2);
    const Space sp = ReadSpace(d.Page(2, sb, 1));
    const auto rec = ReadList(d.Page(2, sb, 2));
    if (c.id == 178) {  // U-Image on the last code partition: limit 4, count cp - 4, the slot's first half
      EXPECT_EQ(sp.count, 1u);
      EXPECT_EQ(sp.extents[0][0], x(40));
      EXPECT_EQ(sp.extents[1], (std::array<uint32_t, 3>{0, 0, 0}));
      EXPECT_EQ(Le32(&sp.slot[0]), x(43));
      EXPECT_EQ(Le32(&sp.slot[4]), x(44));
      EXPECT_EQ(Bytes(sp.slot.begin() + 8, sp.slot.end()), Bytes(8, 0xFF));
      EXPECT_EQ(rec[2].start, 0u);
      EXPECT_EQ(Le32(&d.Page(2, sb, 2)[160]), 2u);
    } else if (c.parts[1].attr == 0x10) {  // U present: both halves of the slot, counts one less
      EXPECT_EQ(Le32(&sp.slot[0]), x(2));
      EXPECT_EQ(Le32(&sp.slot[4]), x(4));
      EXPECT_EQ(Le32(&sp.slot[8]), x(43));
      EXPECT_EQ(sp.count, 0u);
      EXPECT_EQ(Le32(&d.Page(2, sb, 2)[160]), 1u);
    } else {  // B-Image: FF x 8, then its first and last block
      EXPECT_EQ(Bytes(sp.slot.begin(), sp.slot.begin() + 8), Bytes(8, 0xFF));
      EXPECT_EQ(Le32(&sp.slot[8]), x(43));
      EXPECT_EQ(Le32(&sp.slot[12]), x(44));
      EXPECT_EQ(sp.count, c.feature == 1 ? 1u : 3u);
      EXPECT_EQ(Le32(&d.Page(2, sb, 2)[160]), c.feature == 1 ? 2u : 3u);
    }
  }
}

// Per-socket failures of the ZPH maps, each on its own socket.
TEST(MtkZph, SocketsFailedAlone) {
  {  // FMD4: a code block at the FS start; layout 1 with FMD4 file systems.
    SchemeDriver d;
    const uint64_t blockBytes = d.geo.BlockBytes();
    d.host.SettingSet("FMD Version", 0x400);
    d.host.SettingSet("ECC Version", 1);
    d.host.SettingSet("Feature set", 3);
    d.host.SettingSet("FielSystem Start Block", 20);
    d.host.SettingSet("FielSystem Start Physical Block", 20);
    d.host.SettingSet("FileSystem Physical number of Blocks", 256);
    d.host.SettingSet("Map Table Offset", uint32_t(22 * blockBytes));
    // The code fills logical 0 to 19, right up to the file system at 20. One bad block below that,
    // 7 on socket 1, pushes the last code block onto physical 20 and fails that socket.
    Table(d, {{0, 4, 0, 0}, {4, 16, 0, 0}});
    MtkImageBuilder b = Builder(d);
    b.Placement(22 * blockBytes, {0}, true);
    Load(d, b);
    d.FactoryBad(1, 7);
    d.host.MisComparePolicySet(sim::SimHost::MisComparePolicy::kContinue);
    d.Start(178);
    d.DeviceSet();
    EXPECT_THAT(d.host.EventLog(), Contains("FS Image start after 20, on DUT3, currently 20 \n"));
    EXPECT_EQ(Phys(d.Scheme(), 0, 1), kNo);
    // Socket 0 is unaffected: the region's first good block, 20, is kept for its header, so the
    // first data block goes to 21.
    EXPECT_EQ(Phys(d.Scheme(), 20, 0), 21u);
    d.Program();
    // The failed socket must not disturb programming and verifying the others.
    EXPECT_TRUE(d.Verify().empty());
  }
  {  // Layout 1 keeps no FMD4 file system: every socket gets the line.
    SchemeDriver d;
    d.host.SettingSet("FMD Version", 0x400);
    d.host.SettingSet("ECC Version", 1);
    d.host.SettingSet("Feature set", 1);
    d.host.SettingSet("Ex-Header Block", 0);
    d.host.SettingSet("Ex-Header Addr", 0);
    Table(d, {{0, 2, 0, 0}, {2, 3, 0, 0}, {5, 2, 0, 0}, {8, 3, 0, 0}, {30, 20, 0x04, 0}});
    Load(d, Builder(d));
    d.host.MisComparePolicySet(sim::SimHost::MisComparePolicy::kContinue);
    d.Start(178);
    d.DeviceSet();
    const auto log = d.host.EventLog();
    EXPECT_EQ(std::count(log.begin(), log.end(), "Format 3 does not use FMD4x \n"), 4);
  }
  {  // FMD5: a group without a good reserved entry.
    std::set<uint32_t> many;
    // Marks the whole of group 0 bad, homes and reserved entries alike. Group 1, the odd blocks,
    // stays good but must not stand in for it.
    for (uint32_t q = 200; q < 240; q += 2) many.insert(q);
    SchemeDriver* dp = nullptr;
    Fmd5Job j(178, kLayout1, {{}, {}, many, {}});
    dp = &j.d;
    dp->host.MisComparePolicySet(sim::SimHost::MisComparePolicy::kContinue);
    dp->DeviceSet();
    EXPECT_THAT(dp->host.EventLog(), Contains("Found too many bad blocks on DUT2, Can not allocate FS remap block \n"));
    // A socket that fails loses its whole map, code blocks included, while socket 0 keeps its
    // normal one.
    EXPECT_EQ(Phys(dp->Scheme(), 0, 2), kNo);
    EXPECT_EQ(Phys(dp->Scheme(), 103, 0), 200u);
    dp->Program();
    EXPECT_TRUE(dp->Verify().empty());
  }
}

}  // namespace
