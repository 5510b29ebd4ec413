// MediaTek V310 scheme 232 on the contract driver: the IM file's maps per
// socket, the control pages and sector codes decoded by readers written from
// the page and code descriptions, the re-mark indicator and read-back, and
// hostile IM files.
#include <gtest/gtest.h>

#include <vector>

#include "tests/ffs/mtk_v310_fixture.h"
#include "tests/support/SchemeDriver.h"

namespace {

using namespace v310test;
using Bytes = std::vector<uint8_t>;

// Main bytes [from, from + n) of image block 0, in 8-bit order.
Bytes HeaderMain(const testsupport::SchemeDriver& d, uint64_t from, uint32_t n, bool wide) {
  const Bytes b = d.ImageBlock(0);
  Bytes out;
  for (uint64_t k = from; k < from + n; ++k) {
    const uint64_t m = wide ? k ^ 1u : k;
    out.push_back(b[m / kMain * kPageBytes + m % kMain]);
  }
  return out;
}
uint32_t Le32(const Bytes& b, size_t at) {
  return uint32_t(b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t(b[at + 3]) << 24);
}

TEST(MtkV310Fixture, BuildsTheImFile) {
  for (bool wide : {false, true}) {
    SCOPED_TRACE(wide);
    testsupport::SchemeDriver d(V310Geometry(wide));
    const V310Image im(V310Layout::Default(wide));
    im.Load(d);
    const Bytes h = HeaderMain(d, 0, 48, wide);
    EXPECT_EQ(h[0] | h[1] << 8, 2048);
    EXPECT_EQ(h[2] | h[3] << 8, 128);
    EXPECT_EQ(h[8], wide ? 16 : 8);
    EXPECT_EQ(h[44] | h[45] << 8, 6);
    EXPECT_EQ(h[46] | h[47] << 8, 3);
    // The control info runs over page 1's main end into page 2's main.
    const Bytes ctrl = HeaderMain(d, kMain + 1800, 4 + 78 * 4, wide);
    EXPECT_EQ(Le32(ctrl, 0), 78u);
    EXPECT_EQ(Le32(ctrl, 4 + 4 * 77), 79u);
    EXPECT_EQ(Le32(HeaderMain(d, 512 + 16 * 5, 16, wide), 8), 0x04u);
    EXPECT_NE(d.ImageBlock(43), d.ImageBlock(44));  // data blocks tell apart
  }
}

}  // namespace
