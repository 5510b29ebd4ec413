// Id 253: built big-endian header pages with the BCH-8 spare code and each
// socket's boot record in block 0.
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

TEST(Bch8Oracle, TheDivisionGivesTheCodesVectors) {
  std::vector<uint8_t> d(512, 0xFF);
  EXPECT_EQ(ubireader::Bch8Reflected(d.data()),
            (std::vector<uint8_t>{0x08, 0x75, 0x8B, 0x6F, 0x48, 0x36, 0xA6, 0xBC, 0x16, 0x61, 0x58, 0xDB, 0x52}));
  std::fill(d.begin(), d.end(), 0);
  EXPECT_EQ(ubireader::Bch8Reflected(d.data()), std::vector<uint8_t>(13, 0));
}

// The image: the table in block 0, block b's bytes telling their place, and
// sequence bytes 78 56 34 12 (entry k: + k) at byte 24 of each UBI entry's
// first data block.
std::vector<uint8_t> Image(uint32_t blocks, uint32_t count, const std::vector<E>& es) {
  std::vector<uint8_t> img(size_t{blocks} * kBlock);
  for (size_t k = 0; k < img.size(); ++k) img[k] = uint8_t((k * 7 + k / kBlock * 13 + (k >> 9)) & 0xFF);
  const std::vector<uint8_t> table = ubireader::TableBytes(count, es, kBlock);
  std::copy(table.begin(), table.end(), img.begin());
  for (size_t u = 0; u < es.size(); ++u) {
    const uint8_t seq[4] = {0x78, 0x56, 0x34, uint8_t(0x12 + u)};
    std::memcpy(&img[size_t{es[u].ls + 1} * kBlock + 24], seq, 4);
  }
  return img;
}

// A page's spare: 12 x 0xFF, then each main sector's code.
void ExpectSpareCodes(const uint8_t* page) {
  for (int k = 0; k < 12; ++k) EXPECT_EQ(page[2048 + k], 0xFF) << k;
  for (uint32_t s = 0; s < 4; ++s) {
    EXPECT_EQ(std::vector<uint8_t>(page + 2048 + 12 + 13 * s, page + 2048 + 25 + 13 * s),
              ubireader::Bch8Reflected(page + 512 * s))
        << "sector " << s;
  }
}

class Kt : public PartitionTest {
 protected:
  void SetUp() override { params.img_blocks = 80; }
  const std::vector<E> kTable = {{0, 10, 1, 19, 1}, {10, 5, 20, 10, 1}, {15, 3, 40, 10, 0}};
  BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_SHARED;
  uint8_t* ptr[4] = {};
  void Get(BadBlockMgr* s, std::vector<uint8_t>& img, uint32_t blk, uint32_t page) {
    ImagePageInfo w = Window(img);
    s->PageDataGet(blk, page, mode, ptr, w);
  }
};

TEST_F(Kt, HeaderPagesAreBuiltBigEndianWithTheirCodes) {
  std::vector<uint8_t> img = Image(80, 3, kTable);
  std::fill(img.begin() + 5 * kBlock, img.begin() + 6 * kBlock, 0xFF);  // blank UBI data block 5
  host.ImageSet(img);
  BadBlockMgr* s = Scan(253, {{}, {}, {}, {}});
  ASSERT_NE(s, nullptr);
  Get(s, img, 5, 0);
  ASSERT_NE(ptr[0], nullptr);
  const uint8_t* hdr = ptr[0];
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(hdr), 4), "UBI#");
  EXPECT_EQ(hdr[4], 1);
  EXPECT_EQ((std::vector<uint8_t>(hdr + 16, hdr + 28)),
            (std::vector<uint8_t>{0, 0, 0x08, 0, 0, 0, 0x10, 0, 0x78, 0x56, 0x34, 0x12}));
  const uint32_t crc = uint32_t(hdr[60]) << 24 | uint32_t(hdr[61]) << 16 | uint32_t(hdr[62]) << 8 | hdr[63];
  EXPECT_EQ(crc, ubireader::CrcBits(hdr, 60));
  EXPECT_EQ(crc, 0x48738A10u);
  for (uint32_t k = 64; k < 2048; ++k) ASSERT_EQ(hdr[k], 0xFF) << k;
  ExpectSpareCodes(hdr);
  Get(s, img, 5, 1);
  EXPECT_EQ(ptr[0], nullptr);
  // Entry 1's pads carry its own sequence number: only the CRC and sector 0's code differ.
  // Data 1 ... 18, entry 0's pads 19 ... 27, entry 1's 28 ... 32.
  std::fill(img.begin() + 28 * kBlock, img.begin() + 29 * kBlock, 0xFF);
  Get(s, img, 28, 0);
  ASSERT_NE(ptr[0], nullptr);
  const uint8_t* hdr1 = ptr[0];
  std::vector<size_t> diff;
  for (size_t k = 0; k < kP; ++k) {
    if (hdr[k] != hdr1[k]) diff.push_back(k);
  }
  for (size_t k : diff) EXPECT_TRUE(k == 27 || (k >= 60 && k < 64) || (k >= 2060 && k < 2073)) << k;
  EXPECT_FALSE(diff.empty());
}

TEST_F(Kt, EachSocketGetsItsBootRecordInBlock0) {
  std::vector<uint8_t> img = Image(80, 3, kTable);
  host.ImageSet(img);
  BadBlockMgr* s = Scan(253, {{}, {}, {3, 7}, {20, 41}});
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(Translate(s, 0), (std::array<uint32_t, 4>{0, 0, 0, 0}));
  std::vector<uint32_t> off;
  for (uint32_t b = 33; b < 80; ++b) off.push_back(b);  // data 1 ... 18, pads 19 ... 32
  EXPECT_EQ(Committed(), off);
  Get(s, img, 0, 0);
  ASSERT_EQ(mode, BadBlockMgr::DATA_MODE_PER_SOCKET);
  const uint8_t kFixed[24] = {0x53, 0x34, 0x35, 0x33, 0x1F, 0x0B, 0x0E, 0x0E, 0x0F, 0x0E, 0x00, 0x00,
                              0x33, 0x00, 0x00, 0x00, 0x05, 0x03, 0x03, 0x01, 0x40, 0x40, 0x01, 0x01};
  // Where entries 1 and 2 start on each socket, in pages: their first data block there.
  const uint32_t starts[4][2] = {{20, 40}, {20, 40}, {20, 40}, {21, 40}};
  for (uint32_t dut = 0; dut < 4; ++dut) {
    SCOPED_TRACE(dut);
    const uint8_t* r = ptr[dut];
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(std::vector<uint8_t>(r, r + 24), std::vector<uint8_t>(kFixed, kFixed + 24));
    for (uint32_t k = 0; k < 2; ++k) {
      const uint32_t v = r[24 + 4 * k] | r[25 + 4 * k] << 8 | r[26 + 4 * k] << 16 | uint32_t(r[27 + 4 * k]) << 24;
      EXPECT_EQ(v, 64 * starts[dut][k]);
      EXPECT_EQ(Translate(s, kTable[k + 1].ls + 1)[dut], starts[dut][k]);
    }
    for (int k = 32; k < 48; ++k) EXPECT_EQ(r[k], 0xFF);
    EXPECT_EQ((std::vector<uint8_t>(r + 48, r + 52)), (std::vector<uint8_t>{0, 4, 0, 0}));
    for (uint32_t k = 52; k < 2048; ++k) ASSERT_EQ(r[k], 0xFF) << k;
    ExpectSpareCodes(r);
  }
  // Socket 2 with bad blocks 3 and 7 below entry 1: 0x500, stored 00 05 00 00.
  EXPECT_EQ((std::vector<uint8_t>(ptr[2] + 24, ptr[2] + 28)), (std::vector<uint8_t>{0x00, 0x05, 0x00, 0x00}));
  for (uint32_t pg : {1u, 63u}) {
    Get(s, img, 0, pg);
    EXPECT_EQ(ptr[0], nullptr);
  }
  Release(s);
}

// A plain boot partition from block 0: its first image block (logical 1)
// would land on block 0 and is left out; the rest follows from block 1, and
// block 0 holds only the boot record.
TEST_F(Kt, BootPartitionAtBlock0LeavesItsFirstImageBlockOut) {
  const std::vector<E> table = {{0, 10, 0, 19, 0}, {10, 5, 20, 10, 1}, {15, 3, 40, 10, 0}};
  std::vector<uint8_t> img = Image(80, 3, table);
  host.ImageSet(img);
  BadBlockMgr* s = Scan(253, {{}, {4}, {}, {}});
  ASSERT_NE(s, nullptr);
  EXPECT_FALSE(host.SectorSelectedGet(SECTOR_MAP_PROG, 1));
  EXPECT_TRUE(host.SectorSelectedGet(SECTOR_MAP_PROG, 0));
  for (uint32_t log = 2; log <= 10; ++log) {
    EXPECT_TRUE(host.SectorSelectedGet(SECTOR_MAP_PROG, log)) << log;
    EXPECT_EQ(Translate(s, log)[0], log - 1) << log;
    EXPECT_EQ(Translate(s, log)[1], log < 5 ? log - 1 : log) << log;  // block 4 bad
  }
  // No selected block other than logical 0 reaches block 0 on any socket.
  for (uint32_t log = 1; log < 80; ++log) {
    if (!host.SectorSelectedGet(SECTOR_MAP_PROG, log)) continue;
    for (uint32_t dut = 0; dut < 4; ++dut) EXPECT_NE(Translate(s, log)[dut], 0u) << log << " " << dut;
  }
  Get(s, img, 0, 0);
  ASSERT_EQ(mode, BadBlockMgr::DATA_MODE_PER_SOCKET);
  for (uint32_t dut = 0; dut < 4; ++dut) {
    ASSERT_NE(ptr[dut], nullptr);
    EXPECT_EQ(ptr[dut][0], 0x53);
    ExpectSpareCodes(ptr[dut]);
  }
  Get(s, img, 0, 1);
  EXPECT_EQ(ptr[0], nullptr);
  Release(s);
}

// Blocks the scheme programs on block 0 are refused before any selection.
TEST_F(Kt, ImageBlocksOnBlock0Refused) {
  const struct {
    const char* what;
    std::vector<E> table;
    const char* text;
  } cases[] = {
      {"UBI data from block 0",
       {{0, 10, 0, 20, 1}},
       "Image Error: partition 0 puts image block 1 on block 0, which holds the boot record."},
      {"a selected plain block",
       {{0, 3, 100, 10, 0}, {3, 5, 0, 10, 0}},
       "Image Error: partition 1 puts image block 4 on block 0, which holds the boot record."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    host.ImageSet(Image(80, static_cast<uint32_t>(c.table.size()), c.table));
    host.CallsClear();
    const sim::HostError e = BuildFails(253);
    EXPECT_EQ(e.code, 553u);
    EXPECT_EQ(e.text, c.text);
    EXPECT_EQ(host.CallCount("SectorSelectSet"), 0u);
  }
}

}  // namespace
