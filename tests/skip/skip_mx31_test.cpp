// Scheme 134 on the contract driver: the configuration image of logical
// block N - 4, patched per socket and re-sealed, in pages 0-7 of each
// socket's four highest good blocks; read back with a reader of the format
// written here.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "bbm/codec/ImxNfcHammingEcc.h"
#include "tests/skip/skip_readers.h"
#include "tests/support/SchemeDriver.h"
#include "tests/support/host_error.h"

namespace {

using skipread::Le32;
using skipread::PutLe32;
using testsupport::Geometry;
using testsupport::SchemeDriver;

constexpr uint32_t kN = 256, kPages = 8, kMax = 20, kPageBytes = 2112;
constexpr uint32_t kConfigBytes = 8 * kPageBytes;

// Entry j's raw offset: past chunk 0's 16 spare bytes from entry 9 on.
size_t Entry(uint32_t j) { return j <= 8 ? 96 + 48 * j : 112 + 48 * j; }

struct Given {
  uint32_t j, flag, block;
};
const Given kEntries[] = {{0, 0, 10}, {1, 0xFF, 20}, {2, 0xFFFFFFFF, 30}, {9, 0, 40}, {15, 0, 5000}};

void ConfigImage(uint8_t* b) {
  b[0] = 0xB1, b[1] = 0xB1, b[2] = 0x0D, b[3] = 0x40;
  for (uint32_t j = 0; j < 16; ++j) PutLe32(b + Entry(j) + 4, 0xFF);  // kept unless given
  for (const Given& e : kEntries) {
    PutLe32(b + Entry(e.j) + 4, e.flag);
    PutLe32(b + Entry(e.j) + 8, e.block);
  }
}

Geometry Small() {
  Geometry g = Geometry::Of(kN, kPages, 2048, 64);
  g.badMax = kMax;
  return g;
}

// The reserve (N - max - 4 .. N - 5) keeps no image data.
void FillImage(SchemeDriver& d, bool magic = true) {
  d.ImageFill([magic](uint32_t blk, uint8_t* b) {
    if (blk >= kN - kMax - 4 && blk < kN - 4) return;
    for (uint32_t k = 0; k < kPages * kPageBytes; ++k) b[k] = static_cast<uint8_t>(k * 7 + blk * 13);
    for (uint32_t p = 0; p < kPages; ++p) b[p * kPageBytes + 2048] = 0xFF;
    if (blk == kN - 4 && magic) ConfigImage(b);
  });
}

// Skip placement, and the top four logical blocks from the device's end down.
uint32_t Phys(const std::vector<uint32_t>& bad, uint32_t log) {
  return log >= kN - 4 ? skipread::FromTop(bad, kN, kN - log) : skipread::FromBottom(bad, log);
}

TEST(SkipMx31, EachSocketsTopBlocksCarryItsPatchedAndSealedConfigurationImage) {
  SchemeDriver d(Small());
  d.host.WorkSpaceSet(5 * kConfigBytes);
  const std::vector<std::vector<uint32_t>> bad = {{}, {kN - 1}, {3, 15}, {100, kN - 4}};
  for (uint32_t dut = 0; dut < 4; ++dut)
    for (uint32_t b : bad[dut]) d.FactoryBad(dut, b);
  FillImage(d);
  ASSERT_NE(d.Start(134), nullptr);
  ASSERT_TRUE(d.DeviceSet());
  d.Program();
  const std::vector<uint8_t> image = d.ImageBlock(kN - 4);
  for (uint32_t dut = 0; dut < 4; ++dut) {
    SCOPED_TRACE("DUT " + std::to_string(dut));
    std::vector<uint32_t> tops;
    for (uint32_t log = kN - 4; log < kN; ++log) tops.push_back(Phys(bad[dut], log));
    if (dut == 1) {
      EXPECT_EQ(tops, (std::vector<uint32_t>{kN - 5, kN - 4, kN - 3, kN - 2}));
    }
    for (uint32_t t = 0; t < 4; ++t) {
      std::vector<uint8_t> copy;
      for (uint32_t p = 0; p < kPages; ++p) {
        const std::vector<uint8_t> page = d.Page(dut, tops[t], p);
        copy.insert(copy.end(), page.begin(), page.end());
      }
      EXPECT_EQ(Le32(copy, 52), Phys(bad[dut], kN - kMax - 4));
      EXPECT_EQ(Le32(copy, 68), bad[dut].size());
      EXPECT_EQ(Le32(copy, Entry(0) + 8), Phys(bad[dut], 10));
      EXPECT_EQ(Le32(copy, Entry(1) + 8), 20u);  // flag FF 00 00 00: kept
      EXPECT_EQ(Le32(copy, Entry(2) + 8), Phys(bad[dut], 30));
      EXPECT_EQ(Le32(copy, Entry(9) + 8), Phys(bad[dut], 40));
      EXPECT_EQ(Le32(copy, Entry(15) + 8), 5000u);  // beyond the device: kept
      for (uint32_t c = 0; c < 32; ++c) {
        const size_t at = c * 528;
        if (c >= 12) {
          EXPECT_TRUE(std::equal(copy.begin() + at, copy.begin() + at + 528, image.begin() + at)) << c;
          continue;
        }
        const unsigned long code = ImxNfcHammingEcc::make_ecc_512byte(copy.data() + at);
        const unsigned long spare = ImxNfcHammingEcc::make_ecc_3byte(copy.data() + at + 512);
        EXPECT_EQ(copy[at + 518] | copy[at + 519] << 8 | copy[at + 520] << 16, code) << c;
        EXPECT_EQ(static_cast<unsigned long>(copy[at + 521] | copy[at + 522] << 8), spare) << c;
      }
    }
    // The reserve below the top four blocks stays unprogrammed; the rest skips.
    EXPECT_EQ(d.ProgramCount(dut, Phys(bad[dut], kN - kMax - 4), 0), 0u);
    const std::vector<uint8_t> block40 = d.ImageBlock(40);
    EXPECT_EQ(d.Page(dut, Phys(bad[dut], 40), 3),
              std::vector<uint8_t>(block40.begin() + 3 * kPageBytes, block40.begin() + 4 * kPageBytes));
  }
  EXPECT_TRUE(d.Verify().empty());
  // A second device set starts again from the image's bytes: DUT 2's
  // entries are not moved past its bad blocks twice.
  ASSERT_TRUE(d.DeviceSet());
  d.Erase();
  d.Program();
  const std::vector<uint8_t> page0 = d.Page(2, Phys(bad[2], kN - 1), 0);
  EXPECT_EQ(Le32(page0, Entry(0) + 8), Phys(bad[2], 10));
  EXPECT_EQ(Le32(page0, 52), Phys(bad[2], kN - kMax - 4));
}

TEST(SkipMx31, RefusesWhatItCannotServe) {
  struct Case {
    const char* name;
    uint32_t workSpace;
    bool magic;
    uint32_t code;
  };
  for (const Case& c :
       {Case{"no magic", 5 * kConfigBytes, false, 40}, Case{"small work space", 64 * 1024, true, 545}}) {
    SCOPED_TRACE(c.name);
    SchemeDriver d(Small());
    d.host.WorkSpaceSet(c.workSpace);
    FillImage(d, c.magic);
    const sim::HostError e = testsupport::HostErrorOf([&] { d.Start(134); });
    EXPECT_EQ(e.code, c.code);
    // The missing configuration image is the scheme's check, the work space the shape's.
    EXPECT_EQ(e.file, c.code == 545 ? "..\\ConfigImageSkip" : "..\\BBMgr_Skip_MX31");
    if (c.code == 545) {
      EXPECT_EQ(e.text, "Work Space not large enough, check Database !!!");
    }
  }
}

}  // namespace
