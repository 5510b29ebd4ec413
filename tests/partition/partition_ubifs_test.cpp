// Ids 282 and 260: the UBI image-table model with header pages copied from
// the image's block 0.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "AlgorithmTypes.h"
#include "tests/partition/partition_fixture.h"
#include "tests/partition/ubi_reader.h"

namespace {

using partitiontest::kNo;
using partitiontest::PartitionTest;
using E = ubireader::Entry;

constexpr uint32_t kP = 2112;
constexpr uint32_t kBlock = kP * 64;

// Blocks whose bytes tell their place; block 0 holds the table in page 0 and
// entry k's header page in page k + 1 (bytes 0xC0 + k, to tell them apart).
std::vector<uint8_t> Image(uint32_t blocks, uint32_t count, const std::vector<E>& es) {
  std::vector<uint8_t> img(size_t{blocks} * kBlock);
  for (size_t k = 0; k < img.size(); ++k) img[k] = uint8_t((k * 7 + k / kBlock * 13 + (k >> 9)) & 0xFF);
  const std::vector<uint8_t> table = ubireader::TableBytes(count, es, kBlock);
  std::copy(table.begin(), table.end(), img.begin());
  for (uint32_t k = 0; k < 15; ++k) std::memset(&img[size_t{k + 1} * kP], 0xC0 + k, kP);
  return img;
}

void Blank(std::vector<uint8_t>& img, uint32_t blk) {
  std::fill(img.begin() + size_t{blk} * kBlock, img.begin() + size_t{blk + 1} * kBlock, 0xFF);
}

class Ubifs : public PartitionTest {
 protected:
  BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_SHARED;
  uint8_t* ptr[4] = {};
  void Get(BadBlockMgr* s, std::vector<uint8_t>& img, uint32_t blk, uint32_t page) {
    ImagePageInfo w = Window(img);
    s->PageDataGet(blk, page, mode, ptr, w);
  }
};

TEST_F(Ubifs, PadsTakeTheRestOfTheirPartitionWithTheImagesHeaderPage) {
  params.img_blocks = 130;
  std::vector<uint8_t> img = Image(130, 2, {{0, 100, 0, 120, 1}, {100, 5, 200, 10, 0}});
  host.ImageSet(img);
  std::vector<uint32_t> many;
  for (uint32_t b = 1; b < 22; ++b) many.push_back(b);
  for (uint32_t id : {282u, 260u}) {
    SCOPED_TRACE(id);
    Mark();
    BadBlockMgr* s = Scan(id, {{5}, many, {}, {}});
    ASSERT_NE(s, nullptr);
    // Data 1 ... 105, pads 106 ... 125 (the plain entry has none).
    std::vector<uint32_t> off = {0};
    for (uint32_t b = 126; b < 130; ++b) off.push_back(b);
    EXPECT_EQ(Committed(), off);
    for (uint32_t log = 1; log <= 100; ++log) EXPECT_EQ(Translate(s, log)[0], log <= 5 ? log - 1 : log) << log;
    for (uint32_t j = 0; j < 20; ++j) {
      EXPECT_EQ(Translate(s, 106 + j)[0], j < 19 ? 101 + j : kNo) << j;
      EXPECT_EQ(Translate(s, 106 + j)[2], 100 + j) << j;
    }
    EXPECT_EQ(Translate(s, 101)[0], 200u);
    ASSERT_EQ(Reports().size(), 1u);
    EXPECT_EQ(Reports()[0].mask, 0x2);
    EXPECT_EQ(Events().back(), "Not enough blocks in partition 0 on SKT 3 \n");
    Release(s);
  }
}

TEST_F(Ubifs, HeaderPagesComeFromTheImageAndGoWhereEachSchemePutsThem) {
  params.img_blocks = 130;
  std::vector<uint8_t> img = Image(130, 1, {{0, 100, 0, 120, 1}});
  Blank(img, 3);                            // a blank UBI data block
  Blank(img, 102);                          // a blank pad; pad 101 holds image data
  img[size_t{3} * kBlock + kP + 9] = 0x00;  // page 1 of block 3 holds data
  host.ImageSet(img);
  for (uint32_t id : {282u, 260u}) {
    SCOPED_TRACE(id);
    BadBlockMgr* s = Scan(id, {{5}, {}, {}, {}});
    ASSERT_NE(s, nullptr);
    // The header page is the image's page 1 of block 0, copied.
    Get(s, img, 102, 0);
    EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_PER_SOCKET);
    ASSERT_NE(ptr[1], nullptr);
    EXPECT_TRUE(ptr[1] < img.data() || ptr[1] >= img.data() + img.size());
    EXPECT_EQ(std::vector<uint8_t>(ptr[1], ptr[1] + kP), std::vector<uint8_t>(kP, 0xC0));
    Get(s, img, 102, 1);
    EXPECT_EQ(ptr[0], nullptr);
    // The last pad has no block on DUT 0: left out there alone.
    Get(s, img, 120, 0);
    if (id == 282) {
      EXPECT_EQ(ptr[0], nullptr);
      EXPECT_NE(ptr[1], nullptr);
    }
    // A pad whose page 0 holds data: 282 puts the header, 260 nothing.
    Get(s, img, 101, 0);
    EXPECT_EQ(ptr[1] != nullptr, id == 282);
    // A blank UBI data block: 260 the header on page 0 only, 282 the image.
    Get(s, img, 3, 0);
    EXPECT_EQ(std::vector<uint8_t>(ptr[0], ptr[0] + 4),
              id == 260 ? std::vector<uint8_t>(4, 0xC0) : std::vector<uint8_t>(4, 0xFF));
    Get(s, img, 3, 1);
    EXPECT_EQ(ptr[0] == nullptr, id == 260);
    Release(s);
  }
}

TEST_F(Ubifs, UbifsReusesLogicalBlock0WhenThePadsFillTheDevice) {
  params.dev_blocks = 256;
  params.img_blocks = 256;
  params.blk_bad_max = 20;
  std::vector<uint8_t> img = Image(256, 1, {{0, 200, 0, 256, 1}});
  host.ImageSet(img);
  BadBlockMgr* s = Scan(282, {{}, {7}, {}, {}});
  ASSERT_NE(s, nullptr);
  EXPECT_TRUE(Committed().empty());  // block 0 selected again
  EXPECT_EQ(Translate(s, 0)[0], 255u);
  EXPECT_EQ(Translate(s, 0)[1], kNo);
  EXPECT_EQ(Translate(s, 255)[0], 254u);
  EXPECT_EQ(Translate(s, 255)[1], 255u);
  Get(s, img, 0, 0);
  EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_PER_SOCKET);
  ASSERT_NE(ptr[0], nullptr);
  EXPECT_EQ(ptr[0][0], 0xC0);
  EXPECT_EQ(ptr[1], nullptr);
  Get(s, img, 0, 1);
  EXPECT_EQ(ptr[0], nullptr);
  Release(s);
  // J7XX needs its pads inside the image, and below its last block.
  host.CallsClear();
  sim::HostError e = BuildFails(260);
  EXPECT_EQ(e.code, 553u);
  EXPECT_EQ(e.text, "Image Error: pad blocks exceed the image.");
  img = Image(256, 1, {{0, 200, 0, 255, 1}});
  host.ImageSet(img);
  e = BuildFails(260);
  EXPECT_EQ(e.code, 32u);
  EXPECT_EQ(e.text, "assert failed: dwEnd < m_img_blocks");
  EXPECT_EQ(host.CallCount("SectorSelectSet"), 0u);
}

TEST_F(Ubifs, HostileImagesRaise553BeforeAnySelection) {
  params.img_blocks = 130;
  struct Case {
    const char* what;
    std::vector<uint8_t> img;
    const char* text;
    const char* file = nullptr;  // the shared file that raises it (null: the scheme's)
  };
  std::vector<uint8_t> noHeader = Image(130, 2, {{0, 10, 0, 20, 0}, {10, 5, 20, 10, 1}});
  noHeader.resize(2 * kP + 100);  // entry 1's header page cut short
  const Case cases[] = {
      {"count 0", Image(130, 0, {}), "Image Error: Number of Partitions set to 0.", "..\\UbiImageModel"},
      {"count 16", Image(130, 16, {}), "Image Error: Number of Partitions is above 15.", "..\\UbiImageModel"},
      {"gap", Image(130, 2, {{0, 10, 0, 20, 1}, {12, 5, 20, 10, 1}}),
       "Image Error: partitions do not follow one another in the image.", "..\\UbiImageModel"},
      {"LSize 0 then data", Image(130, 3, {{0, 10, 0, 20, 1}, {10, 0, 20, 5, 1}, {10, 3, 40, 5, 1}}),
       "Image Error: a used partition follows an empty one.", "..\\UbiImageModel"},
      {"overlap", Image(130, 2, {{0, 10, 0, 20, 1}, {10, 5, 19, 10, 1}}),
       "Image Error: partitions overlap on the device.", "..\\UbiImageModel"},
      {"past the device", Image(130, 1, {{0, 10, 4090, 20, 1}}), "Image Error: partition exceeds the device.",
       "..\\UbiImageModel"},
      {"data past the image", Image(130, 1, {{0, 200, 0, 300, 0}}), "Image Error: partition data exceeds the image.",
       "..\\UbiImageModel"},
      {"pads far past the image", Image(130, 1, {{0, 100, 0, 200, 1}}), "Image Error: pad blocks exceed the image.",
       "..\\UbiImageModel"},
      {"short header page", noHeader, "Image Error: the image holds no header page for partition 1.",
       "..\\UbiImageModel"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    host.ImageSet(c.img);
    host.CallsClear();
    const sim::HostError e = BuildFails(282);
    EXPECT_EQ(e.code, 553u);
    EXPECT_EQ(e.text, c.text);
    EXPECT_EQ(e.file, c.file != nullptr ? std::string(c.file) : std::string("..\\BBMgr_UBIFS"));
    EXPECT_EQ(host.CallCount("SectorSelectSet"), 0u);
  }
}

}  // namespace
