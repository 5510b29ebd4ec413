// Id 250: the image's partition table, pads and erase-counter header pages,
// against a reader of the UBI header and a BCH division written here.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "AlgorithmTypes.h"
#include "tests/partition/partition_fixture.h"
#include "tests/partition/ubi_reader.h"

namespace {

using partitiontest::Bad;
using partitiontest::kNo;
using partitiontest::PartitionTest;
using ubireader::Bch4Parity;
using ubireader::ExpectHeaderPage;

constexpr uint32_t kP = 2112;
constexpr uint32_t kBlock = kP * 64;

using E = ubireader::Entry;

// An image of `blocks` blocks whose bytes tell their place, with the table in
// block 0 and the sequence bytes 78 56 34 12 (entry u: + u) at offset 24 of
// each UBI partition's first image block.
std::vector<uint8_t> Image(uint32_t blocks, uint32_t count, const std::vector<E>& es) {
  std::vector<uint8_t> img(size_t{blocks} * kBlock);
  for (size_t k = 0; k < img.size(); ++k) img[k] = uint8_t((k * 7 + k / kBlock * 13 + (k >> 9)) & 0xFF);
  std::fill(img.begin(), img.begin() + kBlock, 0xFF);
  const std::vector<uint8_t> table = ubireader::TableBytes(count, es, kP);
  std::copy(table.begin(), table.end(), img.begin());
  for (size_t u = 0; u < es.size(); ++u) {
    const size_t seq = size_t{es[u].ls + 1} * kBlock + 24;
    const uint8_t bytes[4] = {0x78, 0x56, 0x34, uint8_t(0x12 + u)};
    std::memcpy(&img[seq], bytes, 4);
  }
  return img;
}

void Blank(std::vector<uint8_t>& img, uint32_t blk) {
  std::fill(img.begin() + size_t{blk} * kBlock, img.begin() + size_t{blk + 1} * kBlock, 0xFF);
}

TEST(UbiOracle, TheDivisionGivesTheCodesVectorForAZeroSector) {
  uint8_t msg[521] = {};
  std::memset(msg + 512, 0xFF, 9);
  EXPECT_EQ(Bch4Parity(msg), (std::vector<uint8_t>{0xEE, 0x94, 0x23, 0x4B, 0xA3, 0x78, 0x19}));
}

class Ubi : public PartitionTest {
 protected:
  void SetUp() override { params.img_blocks = 40; }
  // Partition 0 UBI 0 ... 19 with 10 blocks, 1 plain 20 ... 29 with 5, 2 UBI
  // 40 ... 45 with 3: image blocks 1 ... 18, pads 19 ... 28 and 29 ... 31.
  const std::vector<E> kTable = {{0, 10, 0, 20, 1}, {10, 5, 20, 10, 0}, {15, 3, 40, 6, 1}};
};

// Each socket's placement from the rule: a partition's good blocks in order
// take its image blocks, then (UBI) its pads; nothing else.
std::vector<uint32_t> Reference(const std::vector<E>& es, const std::vector<uint32_t>& bad, uint32_t img) {
  std::vector<uint32_t> map(img, kNo);
  uint32_t pad = 1;
  for (const E& e : es) pad += e.lsize;
  for (const E& e : es) {
    std::vector<uint32_t> good;
    for (uint32_t b = e.ps; b < e.ps + e.psize; ++b) {
      if (std::find(bad.begin(), bad.end(), b) == bad.end()) good.push_back(b);
    }
    for (uint32_t t = 0; t < e.lsize && t < good.size(); ++t) map[e.ls + 1 + t] = good[t];
    if (e.ubi != 1) continue;
    for (uint32_t j = 0; j < e.psize - e.lsize; ++j) {
      if (e.lsize + j < good.size()) map[pad + j] = good[e.lsize + j];
    }
    pad += e.psize - e.lsize;
  }
  return map;
}

TEST_F(Ubi, PartitionsTakeTheirImageThenPadsOnEachSocketsGoodBlocks) {
  std::vector<uint8_t> img = Image(40, 3, kTable);
  host.ImageSet(img);
  std::vector<uint32_t> ten;
  for (uint32_t b = 2; b < 12; ++b) ten.push_back(b);
  std::vector<uint32_t> eleven = ten;
  eleven.push_back(15);
  const Bad bad = {{2, 5, 7}, ten, {21, 41}, eleven};
  Mark();
  BadBlockMgr* s = Scan(250, bad);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->NumBlocksProgGet(), 40u);
  std::vector<uint32_t> off = {0};
  for (uint32_t b = 32; b < 40; ++b) off.push_back(b);
  EXPECT_EQ(Committed(), off);
  for (uint32_t dut = 0; dut < 4; ++dut) {
    std::vector<uint32_t> m(40);
    for (uint32_t k = 0; k < 40; ++k) m[k] = Translate(s, k)[dut];
    EXPECT_EQ(m, Reference(kTable, bad[dut], 40)) << "DUT " << dut;
  }
  // The Part's case on DUT 0: pads 0 ... 6 placed, 7 ... 9 none.
  EXPECT_EQ(Translate(s, 19 + 6)[0], 19u);
  EXPECT_EQ(Translate(s, 19 + 7)[0], kNo);
  // Ten bad blocks pass, eleven fail that socket alone.
  ASSERT_EQ(Reports().size(), 1u);
  EXPECT_EQ(Reports()[0].mask, 0x8);
  EXPECT_EQ(Events().back(), "Not enough blocks in partition 0 on SKT 1 \n");
}

TEST_F(Ubi, BlankUbiBlocksAndPadsGetTheHeaderPage) {
  std::vector<uint8_t> img = Image(40, 3, kTable);
  Blank(img, 3);   // UBI data
  Blank(img, 12);  // plain data
  Blank(img, 20);  // pads
  Blank(img, 26);
  Blank(img, 29);
  img[size_t{4} * kBlock] = 0xFF;
  std::fill(img.begin() + 4 * kBlock, img.begin() + 4 * kBlock + kP, 0xFF);
  img[4 * kBlock + 2100] = 0xFE;  // one spare byte off blank
  host.ImageSet(img);
  BadBlockMgr* s = Scan(250, {{2, 5, 7}, {}, {}, {}});
  ASSERT_NE(s, nullptr);
  uint8_t* ptr[4] = {};
  ImagePageInfo w = Window(img);
  BadBlockMgr::DATA_MODE_E md = BadBlockMgr::DATA_MODE_SHARED;
  s->PageDataGet(3, 0, md, ptr, w);
  const uint8_t* hdr = ptr[0];
  ASSERT_NE(hdr, nullptr);
  EXPECT_TRUE(hdr < img.data() || hdr >= img.data() + img.size()) << "the header page, not the image's";
  const uint8_t seq0[4] = {0x78, 0x56, 0x34, 0x12};
  ExpectHeaderPage(hdr, seq0, 2048);
  for (uint32_t pg = 1; pg < 64; ++pg) EXPECT_EQ(Pages(s, img, 3, pg).second[0], -1) << pg;
  // One byte off blank: the block as the image holds it.
  for (uint32_t pg : {0u, 1u}) EXPECT_EQ(Pages(s, img, 4, pg).second[0], At(4, pg));
  // Plain partitions pass through.
  for (uint32_t pg : {0u, 1u}) EXPECT_EQ(Pages(s, img, 12, pg).second[0], At(12, pg));
  // A blank pad: the header on the sockets that have a block for it.
  md = BadBlockMgr::DATA_MODE_SHARED;
  s->PageDataGet(19 + 7, 0, md, ptr, w);
  EXPECT_EQ(md, BadBlockMgr::DATA_MODE_PER_SOCKET);
  EXPECT_EQ(ptr[0], nullptr);
  EXPECT_EQ(ptr[1], hdr);
  // The last partition's pads carry its own header.
  s->PageDataGet(29, 0, md, ptr, w);
  const uint8_t seq2[4] = {0x78, 0x56, 0x34, 0x14};
  ASSERT_NE(ptr[1], nullptr);
  ExpectHeaderPage(ptr[1], seq2, 2048);
  // A pad whose page 0 is not blank is not programmed at all.
  for (uint32_t pg : {0u, 5u}) EXPECT_EQ(Pages(s, img, 21, pg).second, (std::array<long, 4>{-1, -1, -1, -1}));
  EXPECT_EQ(Pages(s, img, 20, 5).second[0], -1);
}

TEST_F(Ubi, BadImagesRaise553BeforeAnySelection) {
  struct Case {
    const char* what;
    std::vector<uint8_t> img;
    const char* text;
    const char* file = nullptr;  // the shared file that raises it (null: the scheme's)
  };
  std::vector<uint8_t> shortImg = Image(40, 3, kTable);
  shortImg.resize(0x200);
  std::vector<uint8_t> noSeq = Image(40, 1, {{0, 10, 0, 20, 1}});
  noSeq.resize(kBlock + 20);
  const Case cases[] = {
      {"count 0", Image(40, 0, kTable), "Image Error: Number of Partitions set to 0.", "..\\UbiImageModel"},
      {"count 16", Image(40, 16, kTable), "Image Error: Number of Partitions is above 15.", "..\\UbiImageModel"},
      {"overlap", Image(40, 2, {{0, 10, 0, 20, 1}, {10, 5, 15, 10, 0}}),
       "Image Error: partitions overlap on the device.", "..\\UbiImageModel"},
      {"pads past the image", Image(40, 1, {{0, 10, 0, 100, 1}}), "Image Error: pad blocks exceed the image.",
       "..\\UbiImageModel"},
      {"short header", shortImg, "Image Error: the image is too short for its partition table.", "..\\UbiImageModel"},
      {"no sequence number", noSeq, "Image Error: the image holds no sequence number for partition 0.",
       "..\\UbiImageModel"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    host.ImageSet(c.img);
    host.CallsClear();
    const sim::HostError e = BuildFails(250);
    EXPECT_EQ(e.code, 553u);
    EXPECT_EQ(e.text, c.text);
    EXPECT_EQ(e.file, c.file != nullptr ? std::string(c.file) : std::string("..\\BBMgr_SOLVANE_UBI"));
    EXPECT_EQ(host.CallCount("SectorSelectSet"), 0u);
  }
}

TEST_F(Ubi, SixteenBitPartsSwapTheTableAndTheHeaderPage) {
  params.data_width = 16;
  params.page_size = 1024;
  params.spare_size = 32;
  std::vector<uint8_t> img = Image(40, 1, {{0, 10, 0, 20, 1}});
  for (uint32_t k = 0x200; k < 0x210; k += 2) std::swap(img[k], img[k + 1]);
  Blank(img, 2);
  host.ImageSet(img);
  BadBlockMgr* s = Scan(250, {{}, {}, {}, {}});
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(Translate(s, 10)[0], 9u);
  EXPECT_EQ(Translate(s, 11)[0], 10u);
  uint8_t* ptr[4] = {};
  ImagePageInfo w = Window(img);
  BadBlockMgr::DATA_MODE_E md = BadBlockMgr::DATA_MODE_SHARED;
  s->PageDataGet(2, 0, md, ptr, w);
  ASSERT_NE(ptr[0], nullptr);
  std::vector<uint8_t> page(ptr[0], ptr[0] + kP);
  for (uint32_t k = 0; k < kP; k += 2) std::swap(page[k], page[k + 1]);
  const uint8_t seq[4] = {0x78, 0x56, 0x34, 0x12};
  ExpectHeaderPage(page.data(), seq, 2048);
}

}  // namespace
