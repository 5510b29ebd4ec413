// FlashFX schemes 76, 210, 141, 206 and 263, the MediaTek schemes 99 and 178
// and the YVD pool 148 through the engine on four sockets with different
// factory bad blocks: each part's BMP pages, headers or tables decoded from its
// array by the format's reader, each replacement holding its block's image.
#include <algorithm>
#include <string>
#include <vector>

#include "tests/engine_paths/paths_fixture.h"
#include "tests/ffs/ffs_reader.h"
#include "tests/ffs/mtk_reader.h"
#include "tests/support/MtkImageBuilder.h"
#include "tests/ffs/fx33_reader.h"
#include "tests/ffs/yvd_reader.h"

namespace {

using paths_test::Fpga;
using paths_test::Job;
using paths_test::kBlockBytes;
using paths_test::MakeImage;
using paths_test::PagePtr;

constexpr uint32_t kN = sim::SimHost::kBlocks;
constexpr uint32_t kTop = kN - 1;

// Programs the head of the image (logical 0 ..) and a tail from logical
// `tailFirst` as two host windows; the job's image is only sized.
void ProgramHeadAndTail(Job& job, std::vector<uint8_t>& head, std::vector<uint8_t>& tail, uint32_t tailFirst) {
  job.Host().HostOpSet(HOST_OP_PROGRAM);
  for (const auto& [buf, first] : {std::pair<std::vector<uint8_t>*, uint32_t>{&head, 0}, {&tail, tailFirst}}) {
    ImagePageInfo w = nanddrv::MakeWindow(buf->data(), buf->size(), uint64_t{first} * kBlockBytes, first,
                                          static_cast<uint32_t>(buf->size() / kBlockBytes));
    ASSERT_EQ(job.Session().Program(w), OP_OK);
  }
}

TEST(FlashFxEngine, BmpPagesAndReplacementsOnEachPart) {
  // Socket 4 (DUT 0): the top block; DUT 1: top - 1; DUT 2: user blocks 3 and 7; DUT 3: 95 bad, failed alone.
  std::vector<uint32_t> many;
  for (uint32_t b = 100; b < 195; ++b) many.push_back(b);
  const std::vector<uint32_t> bad[4] = {{kTop}, {kTop - 1}, {3, 7}, many};
  for (uint32_t id : {76u, 210u}) {
    SCOPED_TRACE(id);
    Job job(Fpga::kAccelRecords, bad[0], bad[1], bad[2], bad[3]);
    job.Set("Bad block handling type", id);
    // A 16-block image and the two BMP blocks: the image is the device's, only its first blocks given.
    job.SelectOnly(0, 16);
    std::vector<uint8_t> image = MakeImage(16, id);
    job.StartSized(uint64_t{kN} * kBlockBytes);
    std::vector<uint8_t> tail(2 * kBlockBytes, 0xFF);  // logical 4000 and 4001: the BMP blocks
    ProgramHeadAndTail(job, image, tail, 4000);
    const auto reports = job.Reports(AlgorithmTypes::READ);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].mask, 0x8);
    const uint32_t copy0[3] = {kTop - 2, kTop - 3, kTop - 1};
    for (unsigned d = 0; d < 3; ++d) {
      SCOPED_TRACE(d);
      for (uint32_t copy = 0; copy < 2; ++copy) {
        const std::vector<uint8_t> page = job.Nand(d).RawPage(copy0[d] + copy, 0);
        const ffstest::Bmp b = ffstest::ReadBmp(page, 2048, false);
        EXPECT_TRUE(b.signature);
        EXPECT_TRUE(b.oddParity);
        EXPECT_EQ(b.marker, copy == 0 ? 0u : 0xFFFFu);
        EXPECT_EQ(b.map[kTop - copy0[d]], 0x7FFFFFFFu);
        EXPECT_EQ(b.map[kTop - copy0[d] - 1], 0x7FFFFFFFu);
        if (d == 2) {
          EXPECT_EQ(b.map[2], 0x80000003u);
          EXPECT_EQ(b.map[3], 0x80000007u);
        }
      }
    }
    for (const auto& [blk, repl] : {std::pair<uint32_t, uint32_t>{3, kTop - 2}, {7, kTop - 3}}) {
      const std::vector<uint8_t> got = job.Nand(2).RawPage(repl, 9);
      EXPECT_TRUE(std::equal(got.begin(), got.begin() + 2048, PagePtr(image, blk, 9))) << blk;
    }
    EXPECT_EQ(job.Nand(3).ProgramCount(kTop - 1, 0), 0u);  // the failed socket gets no BMP page
    job.End();
    EXPECT_EQ(job.Rig().Faults(), "");
  }
}

// Scheme 141 with bad blocks in both loader ranges and in the file system:
// the loaders skip inside their ranges, the file-system block is replaced
// below the BMP pair.
TEST(FlashFxEngine, TiLoadersSkipAndTheFileSystemIsReplaced) {
  const std::vector<uint32_t> bad[4] = {{3}, {60, 200}, {kTop}, {}};
  Job job(Fpga::kAccelRecords, bad[0], bad[1], bad[2], bad[3]);
  job.Set("Bad block handling type", 141);
  job.Set("BB: max allowed", 80);
  job.SelectOnly(0, 210);
  std::vector<uint8_t> image = MakeImage(210, 141);
  job.StartSized(uint64_t{kN} * kBlockBytes);
  std::vector<uint8_t> tail(2 * kBlockBytes, 0xFF);
  ProgramHeadAndTail(job, image, tail, kN - 80);  // the BMP blocks at the job's reserve
  EXPECT_TRUE(job.Host().MisCompares().empty());
  auto same = [&](unsigned d, uint32_t phys, uint32_t log) {
    const std::vector<uint8_t> got = job.Nand(d).RawPage(phys, 4);
    return std::equal(got.begin(), got.begin() + 2048, PagePtr(image, log, 4));
  };
  EXPECT_TRUE(same(0, 52, 51));         // image 1 moved up past 3 into its padding
  EXPECT_TRUE(same(1, 61, 60));         // image 2 past 60
  EXPECT_TRUE(same(1, kTop - 2, 200));  // the FS block below the BMP pair
  EXPECT_TRUE(same(3, 200, 200));
  EXPECT_EQ(job.Nand(3).ProgramCount(52, 0), 0u);  // padding 1 not programmed
  const ffstest::Bmp b = ffstest::ReadBmp(job.Nand(1).RawPage(kTop - 1, 0), 2048, false);
  EXPECT_TRUE(b.signature);
  EXPECT_EQ(b.map[2], 200u - 165);  // 35 has three ones: odd already, bit 31 clear
  const ffstest::Bmp b2 = ffstest::ReadBmp(job.Nand(2).RawPage(kTop - 2, 0), 2048, false);
  EXPECT_EQ(b2.map[0], 0x7FFFFFFEu);
  job.End();
  EXPECT_EQ(job.Rig().Faults(), "");
}

// Scheme 99 through the engine: two FS regions, bad blocks in the code area
// and in each region on different sockets; every socket's boot table, list
// pages and region headers read back from its part, and the FS blocks on the
// blocks their placement values select.
TEST(MtkEngine, FileTransRegionsOnEachPart) {
  const std::vector<uint32_t> bad[4] = {{}, {3, 70}, {64, 330}, {600}};
  Job job(Fpga::kAccelRecords, bad[0], bad[1], bad[2], bad[3]);
  job.Set("Bad block handling type", 99);
  const uint32_t parts[4][4] = {{0, 8, 1, 0}, {8, 4, 1, 1}, {12, 20, 1, 1}, {64, 600, 0, 30}};
  for (uint32_t n = 0; n < 16; ++n) {
    const std::string k = "MTK Partition " + std::to_string(n + 1) + " ";
    job.Set(k + "Start", n < 4 ? parts[n][0] : 0xFFFFFFFFu);
    job.Set(k + "Size", n < 4 ? parts[n][1] : 0);
    job.Set(k + "CodeFlag", n < 4 ? parts[n][2] : 1);
    job.Set(k + "MFlag", n < 4 ? parts[n][3] : 0);
  }
  job.SelectOnly(0, 97);
  std::vector<uint8_t> image = MakeImage(97, 99);
  std::vector<uint32_t> place;
  for (uint32_t l = 0; l < 20; ++l) place.push_back(l);
  for (uint32_t l = 0; l < 10; ++l) place.push_back(300 + l);
  for (size_t l = 0; l < place.size(); ++l) mtktest::PutLe32(&image[96 * kBlockBytes + 4 * l], place[l]);
  job.Start(image);
  ASSERT_EQ(job.Program(), OP_OK);
  ASSERT_EQ(job.Verify(), OP_OK);
  EXPECT_TRUE(job.Reports(AlgorithmTypes::READ).empty());
  for (unsigned d = 0; d < 4; ++d) {
    SCOPED_TRACE(d);
    const std::set<uint32_t> b(bad[d].begin(), bad[d].end());
    auto g = [&](uint32_t s, uint32_t n) { return mtktest::G(b, s, n); };
    const std::vector<uint8_t> boot = job.Nand(d).RawPage(g(0, 0), 0);
    for (uint32_t j = 1; j <= 6; ++j) EXPECT_EQ(mtktest::Le16(&boot[50 + 64 * 7 + 2 * (j - 1)]), g(0, j));
    EXPECT_TRUE(mtktest::CheckSpare(boot, 2048, 1, false).sum);
    const std::vector<uint8_t> list = job.Nand(d).RawPage(g(0, 8), 63);
    EXPECT_EQ(mtktest::ReadList(list)[1].start, g(0, 12));
    EXPECT_EQ(mtktest::Le32(&job.Nand(d).RawPage(g(0, 12), 0)[4 * 19]), g(0, 32));
    for (uint32_t r = 0; r < 2; ++r) {
      const uint32_t from = 64 + 256 * r;
      const uint32_t bads =
          uint32_t(std::count_if(b.begin(), b.end(), [&](uint32_t x) { return x >= from && x < from + 256; }));
      const std::vector<uint8_t> h = job.Nand(d).RawPage(g(from, 0), 0);
      EXPECT_EQ(mtktest::Le32(&h[64]), bads + 12);
      EXPECT_EQ(mtktest::CheckSpare(h, 2048, 1, true).value, bads + 12);
    }
    for (uint32_t l : {0u, 19u, 20u, 29u}) {
      const uint32_t phys = l < 20 ? g(64, l + 1) : g(320, l - 19);
      const std::vector<uint8_t> got = job.Nand(d).RawPage(phys, 3);
      EXPECT_TRUE(std::equal(got.begin(), got.end(), PagePtr(image, 64 + l, 3))) << l;
    }
    EXPECT_EQ(job.Nand(d).ProgramCount(g(0, 40), 0), 0u);  // the gap before the FS area
  }
  job.End();
  EXPECT_EQ(job.Rig().Faults(), "");
}

// Scheme 178 through the engine in layout 1 with FMD5: the code partitions on
// the map table's entries, two FS regions with a replacement on one socket
// and a mapping-table block below bad top entries on another, the mapping
// table page and each replacement holding its home block's data.
TEST(MtkEngine, ZphFmd5OnEachPart) {
  const std::vector<uint32_t> bad[4] = {{}, {200, 220}, {1}, {238}};
  Job job(Fpga::kAccelRecords, bad[0], bad[1], bad[2], bad[3]);
  job.Set("Bad block handling type", 178);
  job.Set("FMD Version", 0x500);
  job.Set("ECC Version", 2);
  job.Set("Feature set", 1);
  job.Set("Ex-Header Block", 4u << 16 | 3u);
  job.Set("Ex-Header Addr", 2000);
  const uint32_t mapOffset = 30u * 64 * 2048;
  job.Set("Map Table Offset", mapOffset);
  const uint32_t parts[6][3] = {{0, 2, 0}, {2, 3, 0}, {5, 2, 0}, {8, 3, 1}, {11, 4, 1}, {100, 20, 4}};
  job.Set("Max Partitions", 6);
  for (uint32_t n = 0; n < 6; ++n) {
    const std::string k = "MTK Partition " + std::to_string(n) + " ";
    job.Set(k + "Start", parts[n][0]);
    job.Set(k + "Size", parts[n][1]);
    job.Set(k + "Attribute", parts[n][2]);
    job.Set(k + "Max Blks", 0);
  }
  job.SelectOnly(0, 120);
  std::vector<uint8_t> image = MakeImage(120, 178);
  testsupport::MtkImageBuilder b(2048, 64, 64, nullptr);
  for (uint32_t blk : {30u, 100u, 113u})
    std::copy(PagePtr(image, blk, 0), PagePtr(image, blk, 0) + kBlockBytes, b.Block(blk).begin());
  std::vector<uint32_t> map;
  for (uint32_t k = 0; k < 60; ++k) map.push_back(k);
  b.MapTable(mapOffset, map);
  testsupport::MtkFmd5RegionDesc r0{2, 2, 10, 20, 4096, {}};
  for (uint32_t e = 0; e < 40; ++e) r0.table.push_back((200 + e) << 8 | (e % 2));
  b.Fmd5Region(100, r0);
  testsupport::MtkFmd5RegionDesc r1{1, 1, 5, 10, 26, {}};
  for (uint32_t e = 0; e < 20; ++e) r1.table.push_back((300 + e) << 8);
  b.Fmd5Region(113, r1);
  for (const auto& [blk, data] : b.Blocks()) std::copy(data.begin(), data.end(), image.begin() + blk * kBlockBytes);
  job.Start(image);
  ASSERT_EQ(job.Program(), OP_OK);
  ASSERT_EQ(job.Verify(), OP_OK);
  EXPECT_TRUE(job.Reports(AlgorithmTypes::READ).empty());
  for (unsigned d = 0; d < 4; ++d) {
    SCOPED_TRACE(d);
    const std::set<uint32_t> bs(bad[d].begin(), bad[d].end());
    const uint32_t home0 = d == 1 ? 222 : 200;
    const uint32_t table = d == 3 ? 236 : 238;
    std::vector<uint8_t> got = job.Nand(d).RawPage(home0, 7);
    EXPECT_TRUE(std::equal(got.begin(), got.end(), PagePtr(image, 103, 7)));
    got = job.Nand(d).RawPage(319, 7);  // region 1's table block: the highest entry
    EXPECT_TRUE(std::equal(got.begin(), got.end(), PagePtr(image, 114, 7)));
    const std::vector<uint8_t> m0 = job.Nand(d).RawPage(table, 0);
    EXPECT_EQ(mtktest::Le16(&m0[0]), d == 1 ? 11u : mtktest::Le16(PagePtr(image, 102, 0)));
    EXPECT_TRUE(mtktest::CheckSpare(m0, 2048, 2, true, 4).codes);
    EXPECT_EQ(job.Nand(d).ProgramCount(100, 0) + job.Nand(d).ProgramCount(101, 0), 0u);  // region header blocks
    // Partition 1's first block on the map table's entry after partition 0's last block.
    const uint32_t p0last = mtktest::G(bs, 0, 1);
    uint32_t t = p0last + 1;
    while (bs.count(t)) ++t;
    got = job.Nand(d).RawPage(t, 9);
    EXPECT_TRUE(std::equal(got.begin(), got.end(), PagePtr(image, 2, 9)));
    const std::vector<uint8_t> space = job.Nand(d).RawPage(mtktest::G(bs, t, 3), 1);  // partition 2's first block
    EXPECT_TRUE(mtktest::ReadSpace(space).sumOk);
  }
  job.End();
  EXPECT_EQ(job.Rig().Faults(), "");
}

// 206 and 263 (reserve of 8 blocks) and 148 (T 20): DUT 0 the top block, DUT 1
// user block 5, DUT 2 a bad pool block (and user block 9 for 148), DUT 3 more
// bad blocks than its reserve or tables serve: it fails alone.
TEST(FlashFxEngine, HeadersTablesAndReplacementsOnEachPart) {
  for (uint32_t id : {206u, 263u, 148u}) {
    SCOPED_TRACE(id);
    const bool yvd = id == 148;
    std::vector<uint32_t> many;
    for (uint32_t b = 3; b < (yvd ? 14u : 10u); ++b) many.push_back(b);
    if (!yvd) many.push_back(kTop);
    const std::vector<uint32_t> bad[4] = {
        {kTop}, {5}, yvd ? std::vector<uint32_t>{9, 4074} : std::vector<uint32_t>{4090}, many};
    Job job(Fpga::kAccelRecords, bad[0], bad[1], bad[2], bad[3]);
    job.Set("Bad block handling type", id);
    if (yvd) {
      job.Set("Bad Block Table Size", 20);
      job.Set("Bit Mask Table Size", 512);
    } else {
      job.Set("BB: max allowed", 8);
      job.Set("ECC store from", 32);
      job.Set("Serial Number", 0xA5A5);
    }
    job.SelectOnly(0, 16);
    std::vector<uint8_t> image = MakeImage(16, id);
    std::vector<uint8_t> tail = MakeImage(2, id + 1);  // logical 4094 and 4095
    job.StartSized(uint64_t{kN} * kBlockBytes);
    ProgramHeadAndTail(job, image, tail, kN - 2);
    const auto reports = job.Reports(AlgorithmTypes::READ);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].mask, 0x8);
    EXPECT_TRUE(job.LogHas(yvd ? "Bad block Table overflow : 11 bad blocks on DUT4 \n"
                               : "Not enough reserved blocks on DUT3: 2 bad blocks unreplaced"));
    auto holds = [&](unsigned d, uint32_t phys, uint32_t log) {
      const std::vector<uint8_t> got = job.Nand(d).RawPage(phys, 9);
      return std::equal(got.begin(), got.end(), PagePtr(image, log, 9));
    };
    if (yvd) {
      // Tables per socket (next free block, bad blocks below the pool); the
      // image's pages around them.
      const struct {
        uint32_t top, next;
        std::vector<uint32_t> listed;
      } want[3] = {{kTop - 1, 4074, {}}, {kTop, 4075, {5}}, {kTop, 4076, {9}}};
      for (unsigned d = 0; d < 3; ++d) {
        SCOPED_TRACE(d);
        for (uint32_t copy = 0; copy < 2; ++copy) {
          std::vector<std::vector<uint8_t>> pages;
          for (uint32_t p = 0; p < 5; ++p) pages.push_back(job.Nand(d).RawPage(want[d].top - copy, p));
          const ffstest::YvdTables y = ffstest::ReadYvd(pages, 512, 20, 1024);
          EXPECT_EQ(y.next, want[d].next);
          EXPECT_EQ(y.masked, want[d].listed);
          EXPECT_EQ(y.listed, want[d].listed);
          EXPECT_EQ(ffstest::YvdCodeFault(pages[3], 2048), "");
          EXPECT_TRUE(std::equal(pages[1].begin(), pages[1].end(), PagePtr(tail, 1 - copy, 1)));
        }
      }
      EXPECT_TRUE(holds(1, 4074, 5));
      EXPECT_TRUE(holds(2, 4075, 9));
      EXPECT_EQ(job.Nand(3).ProgramCount(kTop, 0), 0u);
    } else {
      // Header block and the one it records, per socket; 263 takes the top one.
      const bool tera = id == 263;
      const struct {
        uint32_t high, low;
        std::vector<std::pair<uint32_t, uint32_t>> other;  // entries besides the header blocks'
      } want[3] = {{kTop - 1, kTop - 2, {{1, 0x00000FFF}}}, {kTop, kTop - 1, {{3, 5}}}, {kTop, kTop - 1, {{6, 4090}}}};
      for (unsigned d = 0; d < 3; ++d) {
        SCOPED_TRACE(d);
        const uint32_t at = tera ? want[d].high : want[d].low, recorded = tera ? want[d].low : want[d].high;
        const std::vector<uint8_t> page = job.Nand(d).RawPage(at, 0);
        const ffstest::Header h = ffstest::ReadHeader(page);
        EXPECT_TRUE(h.magic);
        EXPECT_TRUE(h.crcOk);
        EXPECT_EQ(h.serial, 0xA5A5u);
        EXPECT_EQ(h.reserved, 10u);
        EXPECT_EQ(h.first, kN - 10);
        EXPECT_EQ(h.recorded, recorded);
        std::vector<std::pair<uint32_t, uint32_t>> entries = want[d].other;
        entries.emplace_back(kN - want[d].high, 0x10000000u + want[d].high);
        entries.emplace_back(kN - want[d].low, 0x10000000u + want[d].low);
        std::sort(entries.begin(), entries.end());
        EXPECT_EQ(ffstest::UsedEntries(h), entries);
        if (tera) {
          EXPECT_EQ(ffstest::TagFault(page, 2048, 32, false), "");
        } else {
          EXPECT_TRUE(std::equal(page.begin() + 2048, page.end(), PagePtr(tail, 0, 0) + 2048));  // the image's spare
        }
        // The header block's other pages are the header logical block's.
        const std::vector<uint8_t> next = job.Nand(d).RawPage(at, 1);
        EXPECT_TRUE(std::equal(next.begin(), next.end(), PagePtr(tail, tera ? 1 : 0, 1)));
      }
      EXPECT_TRUE(holds(1, kTop - 2, 5));
      for (uint32_t b = kN - 8; b < kN; ++b) EXPECT_EQ(job.Nand(3).ProgramCount(b, 0), 0u) << b;
    }
    job.End();
    EXPECT_EQ(job.Rig().Faults(), "");
  }
}

}  // namespace
