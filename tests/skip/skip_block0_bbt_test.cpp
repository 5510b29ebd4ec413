// Scheme 307 on the contract driver: block 0's first pages read back in the
// boot ROM's raw layout (12 metadata bytes, four chunks of 512 data and 13
// parity bytes), the stream across their data areas decoded (image bytes
// 0-23, count, one byte per block) and every parity checked with the code
// written from its generator text; placement from block 5 and the sockets
// that cannot serve.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/codec/bch8m3_oracle.h"
#include "tests/support/SchemeDriver.h"

namespace {

using testsupport::Geometry;
using testsupport::SchemeDriver;

constexpr uint32_t kN = 4096, kPages = 4, kPageBytes = 2112, kImage = 16;

size_t Chunk(uint32_t k) { return 12 + 525 * k; }

Geometry Part(uint32_t badMax = 24) {
  Geometry g = Geometry::Of(kN, kPages, 2048, 64);
  g.badMax = badMax;
  g.imgBlocks = kImage;
  return g;
}

void FillImage(SchemeDriver& d) {
  d.ImageFill([](uint32_t blk, uint8_t* b) {
    for (uint32_t k = 0; k < kPages * kPageBytes; ++k) b[k] = static_cast<uint8_t>(k * 11 + blk * 3);
    for (uint32_t p = 0; p < kPages; ++p) b[p * kPageBytes + 2048] = 0xFF;  // the factory mark stays erased
  });
}

// The data areas of pages 0-2, in order.
std::vector<uint8_t> Stream(const std::vector<std::vector<uint8_t>>& pages) {
  std::vector<uint8_t> s;
  for (const auto& p : pages)
    for (uint32_t k = 0; k < 4; ++k) s.insert(s.end(), p.begin() + Chunk(k), p.begin() + Chunk(k) + 512);
  return s;
}

TEST(SkipBlock0Bbt, BlockZeroCarriesEachSocketsByteMapSealed) {
  SchemeDriver d(Part());
  const std::vector<std::vector<uint32_t>> bad = {{}, {kN - 1, 2019, 2020}, {1, 2, 3}, {7, 4067, 4068}};
  for (uint32_t dut = 0; dut < 4; ++dut)
    for (uint32_t b : bad[dut]) d.FactoryBad(dut, b);
  FillImage(d);
  ASSERT_NE(d.Start(307), nullptr);
  ASSERT_TRUE(d.DeviceSet());
  d.Program();
  EXPECT_TRUE(d.host.MisCompares().empty());
  const std::vector<uint8_t> block0 = d.ImageBlock(0);
  std::vector<std::vector<uint8_t>> imagePages;
  for (uint32_t p = 0; p < 3; ++p)
    imagePages.emplace_back(block0.begin() + p * kPageBytes, block0.begin() + (p + 1) * kPageBytes);
  const std::vector<uint8_t> imageStream = Stream(imagePages);
  for (uint32_t dut = 0; dut < 4; ++dut) {
    SCOPED_TRACE("DUT " + std::to_string(dut));
    std::vector<std::vector<uint8_t>> pages;
    for (uint32_t p = 0; p < 3; ++p) pages.push_back(d.Page(dut, 0, p));
    const std::vector<uint8_t> s = Stream(pages);
    EXPECT_TRUE(std::equal(s.begin(), s.begin() + 24, imageStream.begin()));
    EXPECT_EQ(s[24] | s[25] << 8 | s[26] << 16 | static_cast<uint32_t>(s[27]) << 24, bad[dut].size());
    // Page 0 maps blocks 0-2,019, page 1 2,020-4,067, page 2 4,068-4,095.
    for (uint32_t b = 0; b < kN; ++b) {
      const bool isBad = std::find(bad[dut].begin(), bad[dut].end(), b) != bad[dut].end();
      ASSERT_EQ(s[28 + b], isBad ? 0xA5 : 0xFF) << b;
    }
    EXPECT_EQ(28 + 2019, 2047);
    EXPECT_TRUE(std::equal(s.begin() + 28 + kN, s.end(), imageStream.begin() + 28 + kN));
    for (uint32_t p = 0; p < 3; ++p) {
      EXPECT_TRUE(std::equal(pages[p].begin(), pages[p].begin() + 12, imagePages[p].begin())) << p;
      EXPECT_EQ(std::vector<uint8_t>(pages[p].begin() + 524, pages[p].begin() + 537),
                bch8m3::Parity(pages[p].data(), 524))
          << p;
      for (uint32_t k = 1; k < 4; ++k)
        EXPECT_EQ(std::vector<uint8_t>(pages[p].begin() + Chunk(k) + 512, pages[p].begin() + Chunk(k) + 525),
                  bch8m3::Parity(pages[p].data() + Chunk(k), 512))
            << p << " " << k;
    }
    // Page 3 is the image's; blocks 1-4 get nothing.
    EXPECT_EQ(d.Page(dut, 0, 3), std::vector<uint8_t>(block0.begin() + 3 * kPageBytes, block0.end()));
    for (uint32_t b = 1; b < 5; ++b) EXPECT_EQ(d.ProgramCount(dut, b, 0), 0u) << b;
  }
  // Logical 1 on the first good block from 5; blocks 1-3 bad with 4 good is fine.
  uint32_t phys[4];
  d.Scheme()->BlockNumTranslate(1, phys);
  EXPECT_EQ(std::vector<uint32_t>(phys, phys + 4), (std::vector<uint32_t>{5, 5, 5, 5}));
  d.Scheme()->BlockNumTranslate(3, phys);
  EXPECT_EQ(std::vector<uint32_t>(phys, phys + 4), (std::vector<uint32_t>{7, 7, 7, 8}));
  const std::vector<uint8_t> block1 = d.ImageBlock(1);
  EXPECT_EQ(d.Page(0, 5, 0), std::vector<uint8_t>(block1.begin(), block1.begin() + kPageBytes));
  EXPECT_TRUE(d.Verify().empty());
}

// Blocks 1-4 all bad, or too few good blocks for the image beside them:
// that socket alone is failed at set-up, the others are programmed.
TEST(SkipBlock0Bbt, SocketsThatCannotServeFailAlone) {
  Geometry g = Part(24);
  g.imgBlocks = kN - 24;  // the most the limit allows
  SchemeDriver d(g);
  for (uint32_t b = 1; b <= 4; ++b) d.FactoryBad(1, b);
  // 21 bad blocks: 4,072 logical blocks and four idle blocks need 4,076 of 4,075.
  for (uint32_t b = 0; b < 21; ++b) d.FactoryBad(3, 100 + b);
  // Blocks 1-3 bad on socket 2's part: they are not lost twice, 20 more still fit.
  for (uint32_t b = 1; b <= 3; ++b) d.FactoryBad(2, b);
  for (uint32_t b = 0; b < 20; ++b) d.FactoryBad(2, 200 + b);
  FillImage(d);
  ASSERT_NE(d.Start(307), nullptr);
  ASSERT_TRUE(d.DeviceSet());
  const auto reports = d.host.MisCompares();
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(reports[0].mask, 1u << 1);
  EXPECT_EQ(reports[1].mask, 1u << 3);
  const auto events = d.host.EventLog();
  EXPECT_NE(std::find(events.begin(), events.end(), "Image does not fit on SKT1: 4076 blocks needed, 4075 good"),
            events.end());
  EXPECT_EQ(d.Active(), 0x5);
  // No error 40 for the failed socket's walk past the device: the others are
  // programmed to their last logical block.
  d.Program();
  EXPECT_EQ(d.ProgramCount(0, kN - 21, 0), 1u);  // logical 4,071
  EXPECT_EQ(d.ProgramCount(2, kN - 1, 0), 1u);
}

}  // namespace
