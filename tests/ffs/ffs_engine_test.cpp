// Schemes 76 and 210 through the engine on four sockets with different
// factory bad blocks: each part's BMP pages decoded from its array by the
// format's reader, each replacement holding its block's image.
#include <algorithm>
#include <string>
#include <vector>

#include "tests/engine_paths/paths_fixture.h"
#include "tests/ffs/ffs_reader.h"
#include "tests/ffs/mtk_reader.h"
#include "tests/support/MtkImageBuilder.h"

namespace {

using paths_test::Fpga;
using paths_test::Job;
using paths_test::kBlockBytes;
using paths_test::MakeImage;
using paths_test::PagePtr;

constexpr uint32_t kN = sim::SimHost::kBlocks;
constexpr uint32_t kTop = kN - 1;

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
    job.Host().HostOpSet(HOST_OP_PROGRAM);
    for (const auto& [buf, first] : {std::pair<std::vector<uint8_t>*, uint32_t>{&image, 0}, {&tail, 4000}}) {
      ImagePageInfo w = nanddrv::MakeWindow(buf->data(), buf->size(), uint64_t{first} * kBlockBytes, first,
                                            static_cast<uint32_t>(buf->size() / kBlockBytes));
      ASSERT_EQ(job.Session().Program(w), OP_OK);
    }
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
  job.Host().HostOpSet(HOST_OP_PROGRAM);
  const uint32_t bmp = kN - 80;  // the job's reserve
  for (const auto& [buf, first] : {std::pair<std::vector<uint8_t>*, uint32_t>{&image, 0}, {&tail, bmp}}) {
    ImagePageInfo w = nanddrv::MakeWindow(buf->data(), buf->size(), uint64_t{first} * kBlockBytes, first,
                                          static_cast<uint32_t>(buf->size() / kBlockBytes));
    ASSERT_EQ(job.Session().Program(w), OP_OK);
  }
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

}  // namespace
