// Scheme 236 on 16-bit parts through the contract driver: the stamp goes
// into the header pages byte for byte as on 8-bit parts, over the FlashFX
// header page in its 16-bit order, and every page verifies.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "tests/ffs/ffs_reader.h"
#include "tests/support/SchemeDriver.h"

namespace {

using testsupport::Geometry;
using testsupport::SchemeDriver;

TEST(CompositeX16, HeaderStampAsItStandsOnSixteenBitPages) {
  SchemeDriver d(Geometry::Of(4096, 64, 1024, 32, 16));
  d.host.SettingSet("MON: Number of Reserved blocks", 5);
  d.FactoryBad(1, 10);    // the volume's block 4
  d.FactoryBad(2, 4090);  // the volume's top block
  const uint32_t pageBytes = d.geo.PageBytes();
  // The volume's reserve past its header pair (3998 .. 4090) and the
  // relocation pool at the top (4091 .. 4095) keep no image data.
  d.ImageFill([pageBytes](uint32_t blk, uint8_t* block) {
    if (blk >= 3998) return;
    for (uint32_t p = 0; p < 64; ++p) block[p * pageBytes] = uint8_t(blk), block[p * pageBytes + 1] = uint8_t(p);
  });
  BadBlockMgr* s = d.Start(236);
  ASSERT_NE(s, nullptr);
  const uint32_t header = s->NumBlocksProgGet() - 2;
  ASSERT_EQ(header, 3996u);
  for (uint32_t b = 16; b < header; ++b) d.host.SectorSelectSet(SECTOR_MAP_PROG, b, 0);
  d.host.SectorMapCommit();
  ASSERT_TRUE(d.DeviceSet());
  d.Program();
  EXPECT_TRUE(d.Verify().empty());
  const uint8_t stamp[8] = {0xFF, 0xFF, 0x8A, 0x0C, 0x13, 0x0F, 0xBB, 0xBB};
  const uint32_t copy0[4] = {4089, 4089, 4088, 4089};  // the socket's top free pair of the area
  for (uint32_t dut = 0; dut < 4; ++dut) {
    SCOPED_TRACE(dut);
    for (uint32_t copy = 0; copy < 2; ++copy) {
      const std::vector<uint8_t> page = d.Page(dut, copy0[dut] + copy, 0);
      EXPECT_TRUE(std::equal(stamp, stamp + 8, page.begin() + 2048)) << copy;
      const ffstest::Bmp b = ffstest::ReadBmp(page, 2048, true);
      EXPECT_TRUE(b.signature) << copy;
      EXPECT_EQ(b.marker, copy == 0 ? 0u : 0xFFFFu);
      // Page 1 of the header block: the image's.
      const std::vector<uint8_t> p1 = d.Page(dut, copy0[dut] + copy, 1);
      EXPECT_EQ(p1[0], uint8_t(header + copy));
      EXPECT_EQ(p1[1], 1u);
    }
  }
}

}  // namespace
