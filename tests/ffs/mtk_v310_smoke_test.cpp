// Scheme 232 on the contract driver, one small IM file end to end: the
// boot entries, the CBR image, a code image whose first block moves last,
// one FS region with a replaced home, and the indicator on the top block.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tests/support/ImFileBuilder.h"
#include "tests/support/MtkImageBuilder.h"
#include "tests/support/SchemeDriver.h"

namespace {

using testsupport::ImFileBuilder;
using testsupport::ImFileHeaderDesc;
using testsupport::MtkImageBuilder;
using testsupport::SchemeDriver;

void Fill(uint32_t blk, uint8_t* b, uint64_t bytes) {
  for (uint64_t k = 0; k < bytes; ++k) b[k] = uint8_t(blk * 13 + k * 5 + (k >> 9));
}

uint32_t Phys(BadBlockMgr* s, uint32_t log, uint32_t dut) {
  uint32_t p[4];
  s->BlockNumTranslate(log, p);
  return p[dut];
}

TEST(MtkV310Smoke, SmallImFileOnFourSockets) {
  SchemeDriver d;
  const uint64_t blockBytes = d.geo.BlockBytes();
  MtkImageBuilder img(d.geo.MainBytes(), d.geo.PageBytes() - d.geo.MainBytes(), d.geo.pages,
                      [blockBytes](uint32_t b, uint8_t* p) { Fill(b, p, blockBytes); });
  ImFileBuilder im(img, d.geo.MainBytes(), d.geo.PageBytes());
  ImFileHeaderDesc h;
  h.bootTableOffset = 100;
  h.imageTableOffset = 200;
  h.ctrlInfoOffset = 400;
  h.bootCount = 2;
  h.imageCount = 3;
  im.Header(h);
  im.Table(100, {{1, 2, 0, 0}, {3, 2, 0, 0}});
  im.Table(200, {{10, 6, 0, 0}, {20, 4, 0x41, 0}, {40, 6, 0x04, 0}});
  std::vector<uint32_t> ctrl;
  for (uint32_t b = 0; b < 200; ++b) ctrl.push_back(b);
  im.CtrlInfo(400, ctrl);
  im.CbrCount(10, 2, d.geo.pages);
  testsupport::MtkFmd5RegionDesc r{1, 1, 4, 4, 24, {}};
  for (uint32_t e = 0; e < 10; ++e) r.table.push_back((100 + e) << 8);
  img.Fmd5Region(40, r);
  d.ImageFill([blockBytes](uint32_t blk, uint8_t* p) { Fill(blk, p, blockBytes); });
  for (const auto& [blk, data] : img.Blocks()) d.ImageBlockSet(blk, data);
  d.FactoryBad(1, 5);
  d.FactoryBad(2, 101);
  d.FactoryBad(3, 4095);
  BadBlockMgr* s = d.Start(232);
  ASSERT_NE(s, nullptr);
  ASSERT_TRUE(d.DeviceSet());
  d.Program();
  EXPECT_TRUE(d.Verify().empty());
  EXPECT_EQ(s->NumBlocksProgGet(), 4016u);
  for (uint32_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(Phys(s, 0, i), i == 3 ? 4094u : 4095u);
    EXPECT_EQ(Phys(s, 1, i), 0u);
    EXPECT_EQ(Phys(s, 2, i), 1u);
    EXPECT_EQ(Phys(s, 10, i), 4u);
    // CBR position base + 1 is block 5: bad on DUT 1, replaced from base + 4.
    EXPECT_EQ(Phys(s, 11, i), i == 1 ? 8u : 5u);
    EXPECT_EQ(Phys(s, 20, i), 13u);
    EXPECT_EQ(Phys(s, 21, i), 10u);
    EXPECT_EQ(Phys(s, 43, i), i == 2 ? 104u : 101u);
    EXPECT_EQ(Phys(s, 41, i), 109u);  // the table block: the top group-0 entry
    EXPECT_EQ(Phys(s, 30, i), 0xFFFFFFFFu);
    const std::vector<uint8_t> top = d.Page(i, Phys(s, 0, i), 0);
    EXPECT_EQ(std::memcmp(top.data(), "REMARKED BLOCK", 14), 0);
    EXPECT_EQ(top[512], 0x34);
    EXPECT_EQ(top[513], 0x12);
  }
  EXPECT_TRUE(d.TakeViolations().empty());
}

}  // namespace
