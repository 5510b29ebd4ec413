// Scheme 84 on the contract driver: the image's last four logical blocks on
// each socket's four highest good blocks, page 0 of each the configuration
// page patched for that socket and re-sealed; read with a reader of the
// format written here.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/codec/qvb_hamming_oracle.h"
#include "tests/skip/skip_readers.h"
#include "tests/support/SchemeDriver.h"
#include "tests/support/host_error.h"

namespace {

using skipread::Le32;
using skipread::PutLe32;
using testsupport::Geometry;
using testsupport::SchemeDriver;

constexpr uint32_t kN = 256, kPages = 8, kMax = 20, kPageBytes = 2112;
constexpr uint32_t kP = kN - kMax;  // blocks programmed: the image covers the device

size_t EntryBlock(uint32_t j) { return (j <= 8 ? 96 + 48 * j : 112 + 48 * j) + 8; }

// Region blocks 10, 20, 5, ...: only the first two rise.
const uint32_t kBlocks[16] = {10, 20, 5, 7, 9, 11, 13, 15, 17, 19, 21, 23, 25, 27, 29, 200};

uint32_t Up(const std::vector<uint32_t>& bad, uint32_t v) {
  for (uint32_t b : bad)  // ascending
    if (b <= v) ++v;
  return v;
}
uint32_t Down(const std::vector<uint32_t>& bad, uint32_t v) {
  for (auto it = bad.rbegin(); it != bad.rend() && *it >= v; ++it) --v;
  return v;
}

Geometry Small(uint8_t width = 8) {
  Geometry g = width == 8 ? Geometry::Of(kN, kPages, 2048, 64) : Geometry::Of(kN, kPages, 1024, 32, 16);
  g.badMax = kMax;
  return g;
}

TEST(SkipQvb, TopBlocksCarryTheConfigurationPagePatchedForEachSocket) {
  SchemeDriver d(Small());
  const std::vector<std::vector<uint32_t>> bad = {{}, {kN - 1}, {3, 15, 60}, {12, 250}};
  // A block is bad only where spare bytes 0 and 53 both carry a mark.
  for (uint32_t dut = 0; dut < 4; ++dut) {
    for (uint32_t b : bad[dut]) {
      d.FactoryBad(dut, b);
      for (uint32_t p : {0u, 1u}) d.RawWrite(dut, b, p, 2048 + 53, {0x00});
    }
  }
  d.FactoryBad(0, 77);  // spare byte 0 alone: still good
  d.ImageFill([](uint32_t blk, uint8_t* b) {
    for (uint32_t k = 0; k < kPages * kPageBytes; ++k) b[k] = static_cast<uint8_t>(k * 5 + blk);
    for (uint32_t p = 0; p < kPages; ++p) b[p * kPageBytes + 2048] = 0xFF;
    if (blk + 4 < kP) return;
    PutLe32(b + 52, 50);
    for (uint32_t j = 0; j < 16; ++j) PutLe32(b + EntryBlock(j), kBlocks[j]);
  });
  ASSERT_NE(d.Start(84), nullptr);
  EXPECT_EQ(d.Scheme()->NumBlocksReadGet(), kP - 4);
  ASSERT_TRUE(d.DeviceSet());
  EXPECT_EQ(d.BadMask(77), 0u);
  EXPECT_EQ(d.BadMask(kN - 1), 1u << 1);
  d.Program();
  for (uint32_t dut = 0; dut < 4; ++dut) {
    SCOPED_TRACE("DUT " + std::to_string(dut));
    for (uint32_t log = kP - 4; log < kP; ++log) {
      const uint32_t phys = Down(bad[dut], kN - (kP - log));
      if (dut == 1 && log == kP - 1) {
        EXPECT_EQ(phys, kN - 2);
      }
      const std::vector<uint8_t> image = d.ImageBlock(log);
      const std::vector<uint8_t> page = d.Page(dut, phys, 0);
      EXPECT_EQ(Le32(page, 52), Up(bad[dut], 50));
      EXPECT_EQ(Le32(page, 68), bad[dut].size());
      for (uint32_t j = 0; j < 16; ++j) {
        const uint32_t want = j < 2 ? Up(bad[dut], kBlocks[j]) : j == 15 ? Down(bad[dut], kBlocks[j]) : kBlocks[j];
        EXPECT_EQ(Le32(page, EntryBlock(j)), want) << j;
      }
      for (uint32_t c = 0; c < 4; ++c) {
        const uint32_t code = qvb::Code256Words(page.data() + c * 528);
        EXPECT_EQ(page[c * 528 + 518] | page[c * 528 + 519] << 8 | page[c * 528 + 520] << 16, code) << c;
      }
      // Everything else is the image's.
      std::vector<uint8_t> rest(page);
      for (size_t at : {size_t{52}, size_t{68}}) std::copy_n(image.begin() + at, 4, rest.begin() + at);
      for (uint32_t j = 0; j < 16; ++j) std::copy_n(image.begin() + EntryBlock(j), 4, rest.begin() + EntryBlock(j));
      for (uint32_t c = 0; c < 4; ++c) std::copy_n(image.begin() + c * 528 + 518, 3, rest.begin() + c * 528 + 518);
      EXPECT_TRUE(std::equal(rest.begin(), rest.end(), image.begin()));
      EXPECT_EQ(d.Page(dut, phys, 5),
                std::vector<uint8_t>(image.begin() + 5 * kPageBytes, image.begin() + 6 * kPageBytes));
    }
  }
  // Only the half-marked block 77 differs: programmed as good, its mark byte stays 00.
  const std::vector<testsupport::Mismatch> diff = d.Verify();
  ASSERT_EQ(diff.size(), 2u);
  for (const testsupport::Mismatch& m : diff) {
    EXPECT_EQ(m.dut, 0u);
    EXPECT_EQ(m.phys, 77u);
  }
}

// Erased entries (FF FF FF FF) that close the rising run are not block
// numbers: they stay as they are on a socket with bad blocks instead of
// wrapping round to the lowest blocks; a zero last entry has no block below.
// An image of two blocks puts both on the top good blocks and reads none back.
TEST(SkipQvb, EntriesBeyondTheDeviceStayAndASmallImageReadsNothing) {
  Geometry g = Small();
  g.imgBlocks = 2;
  SchemeDriver d(g);
  d.FactoryBad(2, 20);
  d.FactoryBad(2, kN - 1);
  for (uint32_t b : {20u, kN - 1}) d.RawWrite(2, b, 0, 2048 + 53, {0x00});
  d.ImageFill([](uint32_t, uint8_t* b) {
    for (uint32_t j = 0; j < 16; ++j) PutLe32(b + EntryBlock(j), j == 0 ? 30 : j == 15 ? 0 : 0xFFFFFFFF);
    PutLe32(b + 52, 0xFFFFFFFF);
  });
  ASSERT_NE(d.Start(84), nullptr);
  EXPECT_EQ(d.Scheme()->NumBlocksReadGet(), 0u);
  ASSERT_TRUE(d.DeviceSet());
  d.Program();
  const uint32_t top[2] = {kN - 3, kN - 2};  // socket 2: logical 0, 1
  for (uint32_t log = 0; log < 2; ++log) {
    const std::vector<uint8_t> page = d.Page(2, top[log], 0);
    ASSERT_EQ(page.size(), kPageBytes) << log;
    EXPECT_EQ(Le32(page, 52), 0xFFFFFFFFu);
    EXPECT_EQ(Le32(page, 68), 2u);
    EXPECT_EQ(Le32(page, EntryBlock(0)), 31u);
    EXPECT_EQ(Le32(page, EntryBlock(1)), 0xFFFFFFFFu);
    EXPECT_EQ(Le32(page, EntryBlock(15)), 0xFFFFFFFFu);
  }
  EXPECT_EQ(Le32(d.Page(0, kN - 1, 0), EntryBlock(15)), 0u);
}

TEST(SkipQvb, SixteenBitPartsAreRefused) {
  SchemeDriver d(Small(16));
  const sim::HostError e = testsupport::HostErrorOf([&] { d.Start(84); });
  EXPECT_EQ(e.code, 553u);
  EXPECT_EQ(e.text, "device data width specified niether 16 nor 8!?");
  EXPECT_EQ(e.file, "..\\BBMgr_Skip_QVB");
}

}  // namespace
